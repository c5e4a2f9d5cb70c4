// Runs every Lua example of docs/scripting.md as the main script of the scene that page describes; an
// example passes when it logs no error (its asserts raise errors).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/register.h"
#include "engine/scroll_rect.h"
#include "engine/slider.h"
#include "engine/sorting_group.h"
#include "engine/text.h"
#include "engine/text_asset.h"
#include "framework/msg_center.h"
#include "framework/register.h"
#include "framework/start_up.h"
#include "gameplay/audio/audio_tool.h"
#include "gameplay/audio/register.h"
#include "gameplay/movement/lua_fighter.h"
#include "gameplay/movement/register.h"
#include "gameplay/movement/story_board.h"
#include "gameplay/pathfinding/map_tool.h"
#include "gameplay/pathfinding/register.h"
#include "hotupdate/hot_update_tool.h"
#include "hotupdate/register.h"
#include "lua/clipboard_tool.h"
#include "lua/game_object_tool.h"
#include "lua/long_press.h"
#include "lua/lua_behaviour.h"
#include "lua/lua_interface.h"
#include "lua/register.h"
#include "lua/scroll_rect_behaviour.h"
#include "lua/text_animation_tool.h"
#include "net/net_tool.h"
#include "net/register.h"
#include "support/doc_examples.h"

namespace {

// Takes the Lua blocks out of the scripting page and runs each in a scene built for it alone. The
// test registers the component types once, then passes the examples and RunExample to a helper
// that checks the log. RunExample creates an engine, the bus and the objects around the main one,
// activates the main object with the example as its script, and steps a few frames. The page is
// found through a path fixed at build time, so the working directory does not matter.
std::vector<std::string> Examples() {
  return testsupport::DocExamples(std::string(CLIENT_SOURCE_DIR) + "/docs/scripting.md", "lua");
}

// Adds a T whose script is in place before the object is activated; T needs a luaScript member.
// The before callback runs ahead of AddComponent, for components T expects to find beside it, as
// List does with its ScrollRect. The scene owns the object, so the returned pointer is only good
// while the engine lives.
template <class T>
T* AddScripted(const std::string& name, const std::string& code, engine::GameObject* parent = nullptr,
               std::function<void(engine::GameObject&)> before = {}) {
  engine::GameObject* object = engine::GameObject::Create(name, parent);
  object->SetActive(false);
  // Calling an empty std::function would throw, and the default argument is empty.
  if (before) before(*object);
  T* component = object->AddComponent<T>();
  component->luaScript = engine::TextAsset::Create(name + ".lua.txt", code);
  object->SetActive(true);
  return component;
}

void RunExample(const std::string& code) {
  engine::Engine engine;
  engine::GameObject::Create("Bus")->AddComponent<framework::MsgCenter>();
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  engine::GameObject::Create("Title", canvas)->AddComponent<engine::Text>()->text = "Welcome";
  AddScripted<lua::LuaBehaviour>("Window", "function openWindow(data) lastData = data end");
  AddScripted<lua::LongPress>("Button", "");
  AddScripted<lua::ScrollRectBehaviour>("List", "", nullptr,
                                        [](engine::GameObject& o) { o.AddComponent<engine::ScrollRect>(); });
  engine::GameObject::Create("Loaders")->AddComponent<framework::MainOthers>();
  engine::GameObject* map = engine::GameObject::Create("Map");
  // The child is created before MapTool is added, so it is there from the component's start.
  engine::GameObject::Create("Origin", map);
  map->AddComponent<gameplay::MapTool>();
  engine::GameObject* icon = engine::GameObject::Create("Icon");
  icon->AddComponent<engine::RectTransform>();
  icon->AddComponent<engine::Image>();
  icon->AddComponent<engine::SortingGroup>();
  engine::GameObject* menu = engine::GameObject::Create("Menu");
  menu->AddComponent<engine::RectTransform>();
  engine::GameObject::Create("Start", menu)->AddComponent<engine::Button>();
  engine::GameObject::Create("Volume", menu)->AddComponent<engine::Slider>();
  engine::GameObject* screen = engine::GameObject::Create("Screen");
  engine::GameObject::Create("TargetPos", screen);
  AddScripted<gameplay::Entity::LuaFighter>("Hero", "function moveCompleted(cell) lastCell = cell end",
                                            engine::GameObject::Create("Layer", screen));
  // Main comes last and stays inactive until its tools and script are set, so the example's code
  // meets a complete scene.
  engine::GameObject* main = engine::GameObject::Create("Main");
  main->SetActive(false);
  main->AddComponent<hotupdate::HotUpdateTool>();
  main->AddComponent<lua::ClipboardTool>();
  main->AddComponent<net::NetTool>()->selfObj = main;
  main->AddComponent<lua::GameObjectTool>();
  main->AddComponent<lua::TextAnimationTool>();
  main->AddComponent<gameplay::AudioTool>();
  main->AddComponent<lua::LuaInterface>()->luaScript = engine::TextAsset::Create("main.lua.txt", code);
  main->SetActive(true);
  // Three frames let work that an example puts off to a later frame run; an error that would first
  // appear in the fourth goes unseen.
  for (int i = 0; i < 3; ++i)
    engine.Step();
  // Story boards are cleared through a static call while the engine still exists, so that one left
  // running does not carry over into the next example.
  gameplay::StoryBoard::RemoveAll();
}

TEST(ScriptingDocTest, EveryExampleRuns) {
  engine::RegisterComponents();
  framework::RegisterComponents();
  lua::RegisterComponents();
  net::RegisterComponents();
  hotupdate::RegisterComponents();
  gameplay::RegisterPathfindingComponents();
  gameplay::RegisterMovementComponents();
  gameplay::RegisterAudioComponents();
  std::vector<std::string> examples = Examples();
  // Guards against an empty pass: if the page's blocks were no longer recognised, there would be
  // no example left to fail.
  ASSERT_GE(examples.size(), 20u);
  testsupport::ExpectExamplesLogNoError(examples, RunExample);
}

}  // namespace
