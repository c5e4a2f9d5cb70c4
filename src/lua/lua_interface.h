#pragma once
// The main Lua host: binds the main script to the scene, calls its lifecycle functions, and is the
// scripts' door to the message bus. It listens to the Lua range (15000 to 15007) and turns each message
// into a built-in action (placing a loaded template, filing a cached script, showing a loaded image) or
// a call of the script's gameEvent(id, object, text).
//
// When it wakes: registers its IDs with LuaManager, builds the script's environment, runs the script,
// looks up its functions and calls awake. A script error ends the step in progress (the rest of the
// binding, of the frame step, or of the message delivery) and is logged by the engine's callback
// boundary; the host keeps the state reached so far.

#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/registry.h"
#include "framework/component_bases.h"
#include "framework/msg_base.h"
#include "lua/injection.h"
#include "lua/script_carrier.h"
#include "script/function.h"
#include "script/stack.h"
#include "script/table.h"

namespace framework {
class AssetReply;
}  // namespace framework

namespace lua {

class ScriptCache;

// The main script's gameEvent(id, object, text).
using GameEventSignature = void(std::uint16_t, engine::GameObject*, const std::string&);

class LuaInterface : public ScriptCarrier<LuaInterface, framework::LuaBase, GameEventSignature, void()> {
  ENGINE_COMPONENT(LuaInterface)
  static constexpr std::size_t kGameEvent = 0;
  static constexpr std::size_t kStartGame = 1;

 public:
  std::vector<Injection> injections;
  std::vector<NumberInjection> numberInjections;

  LuaInterface() : ScriptCarrier(kCommonHooks, {"gameEvent", "startGame"}) {}
  auto InjectionLists() { return std::tie(injections, numberInjections); }

  // Registers its range (RegistMsg), then binds and calls awake.
  void Awake() override;

  // Sets msgIDs to 15000..15007 and registers with LuaManager.
  void RegistMsg();
  void ProcessEvent(framework::MsgBase& tmpMsg) override;

  // Adds MyCustomLoader to the Lua environment, then sends a bare message 3000.
  void CheckInit();
  // The cached bytes of the script `filePath` + ".lua.txt" from the HotUpdateTool of this object.
  std::optional<script::Bytes> MyCustomLoader(const std::string& filePath);

  // Where `require` looks before the script cache, given the cache's entry name ("Game/Start.lua.txt"):
  // `run --watch` reads the content folder's file there, so an edited script runs without a repack.
  // Empty (the default): the cache alone.
  using ScriptOverlay = std::function<std::optional<std::string>(const std::string& entry)>;
  static void SetScriptOverlay(ScriptOverlay overlay);
  // Sends `msg` into the bus at LuaManager.
  void SendToMsg(framework::MsgBase& msg);
  // Calls the script's gameEvent(id, nil, text) at once, past the bus: for the client's own events,
  // whose IDs lie beyond the host's range, so scripts that do not know them never see them there.
  void CallGameEvent(std::uint16_t id, const std::string& text);
  // Sends LuaEventMsg(msgID, content); an ID of the Lua range comes back to this host.
  void SendLuaEventMsg(std::uint16_t msgID, const std::string& content);
  void ButtonClick() {}

 private:
  void PlaceLoadedObject(const framework::AssetReply& reply);
  void FileLoadedScript(const framework::AssetReply& reply);
  void ShowLoadedImage(const framework::AssetReply& reply);
  ScriptCache* FindScriptCache() const;
};

}  // namespace lua
