// Runs every `lua util` example of docs/scripting.md as the main script of the scene its section
// describes; an example passes when it logs no error (its asserts raise errors).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/slider.h"
#include "engine/text_asset.h"
#include "framework/msg_center.h"
#include "lua/lua_interface.h"
#include "support/doc_examples.h"
#include "support/temp_dir.h"
#include "util_fixture.h"

namespace gameplay {
namespace {

std::vector<std::string> Examples() {
  return testsupport::DocExamples(std::string(CLIENT_SOURCE_DIR) + "/docs/scripting.md", "lua util");
}

void RunExample(const std::string& code) {
  engine::Engine engine;
  testsupport::TempDir data;
  engine.Application().SetPersistentDataPath(data.String());
  engine::GameObject::Create("Bus")->AddComponent<framework::MsgCenter>();
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  engine::GameObject* icon = engine::GameObject::Create("Icon", canvas);
  icon->AddComponent<engine::Image>();
  icon->AddComponent<engine::RectTransform>();
  engine::GameObject::Create("Bar", canvas)->AddComponent<engine::Slider>();
  engine::GameObject* main = engine::GameObject::Create("Main");
  main->SetActive(false);
  main->AddComponent<CommonTool>();
  main->AddComponent<lua::LuaInterface>()->luaScript = engine::TextAsset::Create("main.lua.txt", code);
  main->SetActive(true);
  for (int i = 0; i < 3; ++i)
    engine.Step();
}

TEST(UtilScriptingDocTest, EveryExampleRuns) {
  RegisterUtilTestModules();
  std::vector<std::string> examples = Examples();
  ASSERT_GE(examples.size(), 2u);
  testsupport::ExpectExamplesLogNoError(examples, RunExample);
}

}  // namespace
}  // namespace gameplay
