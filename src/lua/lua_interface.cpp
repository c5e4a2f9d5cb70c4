/*
 * Turns bus messages of one ID range into engine actions or calls of the main script, and gives
 * the Lua environment a loader for `require`. ProcessEvent splits by ID: three kinds of asset
 * reply go to a handler each, which checks the payload's type through FirstValue, and the rest
 * reach gameEvent as text. Filed scripts land in the cache that MyCustomLoader reads, and
 * startGame is called once no entry is left empty. CheckInit installs that loader, so it has to
 * run before a script requires a cached module.
 */
#include "lua/lua_interface.h"

#include <memory>

#include "engine/image.h"
#include "engine/log.h"
#include "engine/run_faults.h"
#include "engine/scene.h"
#include "engine/template_asset.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "framework/asset_reply.h"
#include "framework/events.h"
#include "framework/lua_event_msg.h"
#include "lua/lua_behaviour.h"
#include "lua/script_cache.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace lua {

namespace {

using framework::LuaEvent;
using framework::MsgId;

// Both ends are inclusive, and RegistMsg takes every number between them, so an event added
// outside these two is neither registered nor passed on.
constexpr std::uint16_t kFirstId = MsgId(LuaEvent::ResLoadObject);
constexpr std::uint16_t kLastId = MsgId(LuaEvent::AuthSuccess);

// The first loaded object of a reply as a T, or nullptr with an error naming what was expected.
template <class T>
std::shared_ptr<T> FirstValue(const framework::AssetReply& reply, const char* expected) {
  std::shared_ptr<engine::Asset> first = reply.value.empty() ? nullptr : reply.value.front();
  // Casting a null pointer gives null, so an empty reply and an object of the wrong type share the
  // one error below.
  auto typed = std::dynamic_pointer_cast<T>(first);
  if (!typed) {
    engine::ReportFault(engine::FaultKind::AssetRequest, engine::LogLevel::Error,
                        "LuaInterface: reply {} for '{}' holds no {} ({}); skipped", reply.msgID,
                        reply.objName, expected,
                        first ? std::string(first->TypeName()) : std::string("nothing"));
  }
  return typed;
}

}  // namespace

void LuaInterface::Awake() {
  // Registered before the script is bound, so the IDs are already in place when the script's awake
  // runs.
  RegistMsg();
  ScriptCarrier::Awake();
}

void LuaInterface::RegistMsg() {
  // Emptied first so that a second call does not list each ID twice.
  msgIDs.clear();
  for (std::uint16_t id = kFirstId; id <= kLastId; ++id)
    msgIDs.push_back(id);
  RegistSelf(this);
}

void LuaInterface::ProcessEvent(framework::MsgBase& tmpMsg) {
  const std::uint16_t id = tmpMsg.msgID;
  if (id == MsgId(LuaEvent::ResLoadObject) || id == MsgId(LuaEvent::LoadLuaScript) ||
      id == MsgId(LuaEvent::LoadImage)) {
    auto* reply = dynamic_cast<framework::AssetReply*>(&tmpMsg);
    if (!reply) {
      engine::log::Error("LuaInterface: message {} is not an asset reply; skipped", id);
      return;
    }
    if (id == MsgId(LuaEvent::ResLoadObject)) {
      PlaceLoadedObject(*reply);
    } else if (id == MsgId(LuaEvent::LoadLuaScript)) {
      FileLoadedScript(*reply);
    } else {
      ShowLoadedImage(*reply);
    }
    return;
  }
  if (id < kFirstId || id > kLastId) return;
  // An lvalue of the same type as `content`: the conditional below then yields a reference, where
  // a literal would make it copy the text.
  static const std::string kNoText;
  const auto* event = dynamic_cast<const framework::LuaEventMsg*>(&tmpMsg);
  if (!event)
    engine::log::Warning("LuaInterface: message {} is not a LuaEventMsg; passed on without text", id);
  // The text goes to the script as a Lua string, made from the sender's record itself.
  if (const auto& gameEvent = script_.Callback<kGameEvent>())
    gameEvent(id, nullptr, event ? event->content : kNoText);
}

void LuaInterface::CallGameEvent(std::uint16_t id, const std::string& text) {
  if (const auto& gameEvent = script_.Callback<kGameEvent>()) gameEvent(id, nullptr, text);
}

void LuaInterface::PlaceLoadedObject(const framework::AssetReply& reply) {
  auto original = FirstValue<engine::TemplateAsset>(reply, "template");
  if (!original) return;
  engine::GameObject* copy = engine::InstantiateTemplate(original->Tree(), reply.parentObj.Get());
  if (!copy) return;
  copy->SetName(reply.objName);
  // The reply record may be reused by its sender: keep what the calls below need.
  const std::string data = reply.data;
  // Gathered before any script runs, and held as Refs, because one window's script may destroy
  // another's component while the loop is going.
  std::vector<engine::Ref<LuaBehaviour>> behaviours;
  for (LuaBehaviour* behaviour : copy->GetComponentsInChildren<LuaBehaviour>(true))
    behaviours.emplace_back(behaviour);
  for (const auto& behaviour : behaviours) {
    if (!behaviour) continue;
    behaviour->GetGameObject()->SetActive(true);
    // Tested again because activating the object can run script code that destroys the component.
    // Activation comes first since openWindow is found only after the component woke.
    if (behaviour) behaviour->OpenWindow(data);
  }
  engine::Ref<engine::GameObject> placed(copy);
  if (const auto& gameEvent = script_.Callback<kGameEvent>())
    gameEvent(MsgId(LuaEvent::ResLoadObject), placed.Get(), "");
}

void LuaInterface::FileLoadedScript(const framework::AssetReply& reply) {
  auto text = FirstValue<engine::TextAsset>(reply, "text asset");
  if (!text) return;
  ScriptCache* cache = FindScriptCache();
  if (!cache) {
    engine::log::Error("LuaInterface: no HotUpdateTool on '{}' to file '{}'; skipped",
                       GetGameObject()->Path(), reply.objName);
    return;
  }
  cache->File(reply.objName, text->Text());
  // With three entries requested, the first two replies leave one empty and stop here; the third
  // fills it and starts the game.
  if (cache->IsLuaCacheFinished() && script_.Callback<kStartGame>()) script_.Callback<kStartGame>()();
}

void LuaInterface::ShowLoadedImage(const framework::AssetReply& reply) {
  auto texture = FirstValue<engine::Texture>(reply, "texture");
  if (!texture) return;
  engine::GameObject* target = reply.parentObj.Get();
  // A missing parent and a parent without an Image both end in the error below.
  engine::Image* image = target ? target->GetComponent<engine::Image>() : nullptr;
  if (!image) {
    engine::log::Error("LuaInterface: no Image to show '{}' on; skipped", reply.objName);
    return;
  }
  image->SetTexture(std::move(texture));
}

void LuaInterface::CheckInit() {
  // The environment keeps the loader and may outlive this component; the Ref then tests false and
  // the loader finds nothing, where a captured `this` would dangle.
  engine::Ref<LuaInterface> self(this);
  script::MainEnv::Get().AddLoader([self](const std::string& name) -> std::optional<script::LuaEnv::Module> {
    if (!self) return std::nullopt;
    std::optional<script::Bytes> bytes = self->MyCustomLoader(name);
    if (!bytes) return std::nullopt;
    return script::LuaEnv::Module{name + ".lua.txt", std::string(bytes->begin(), bytes->end())};
  });
  framework::MsgBase msg(framework::UIEvent::CheckInitialFinish);
  SendMsg(msg);
}

namespace {
LuaInterface::ScriptOverlay& Overlay() {
  // Built on first use, so it is ready however early SetScriptOverlay is called.
  static LuaInterface::ScriptOverlay overlay;  // main thread only
  return overlay;
}
}  // namespace

void LuaInterface::SetScriptOverlay(ScriptOverlay overlay) {
  Overlay() = std::move(overlay);
}

std::optional<script::Bytes> LuaInterface::MyCustomLoader(const std::string& filePath) {
  // For "Game/Start" both places are asked for "Game/Start.lua.txt". An overlay that returns no
  // value falls through to the cache, while an empty text counts as found.
  if (Overlay())
    if (std::optional<std::string> text = Overlay()(filePath + ".lua.txt"))
      return script::Bytes(text->begin(), text->end());
  ScriptCache* cache = FindScriptCache();
  if (!cache) return std::nullopt;
  return cache->GetLuaScriptContent(filePath + ".lua.txt");
}

void LuaInterface::SendToMsg(framework::MsgBase& msg) {
  SendMsg(msg);
}

void LuaInterface::SendLuaEventMsg(std::uint16_t msgID, const std::string& content) {
  // The record is a local of this call, so a receiver that needs the text later must copy it.
  framework::LuaEventMsg msg(msgID, content);
  SendToMsg(msg);
}

ScriptCache* LuaInterface::FindScriptCache() const {
  // Looked up on each call, so no pointer to the cache is kept that could outlast its owner.
  auto* host = GetComponent<ScriptCacheHost>();
  return host ? &host->GetScriptCache() : nullptr;
}

}  // namespace lua
