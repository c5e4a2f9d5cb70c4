#pragma once
// The hot-update tool scripts call: it owns the script, configuration and protocol caches (filled before
// the game starts, read by `require` and by scripts) and brings up the asset loaders through the Lua
// host. It sits on the Lua host's scene object.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "lua/script_cache.h"
#include "script/stack.h"

namespace hotupdate {

class HotUpdateTool : public engine::Component, public lua::ScriptCacheHost {
  ENGINE_COMPONENT(HotUpdateTool)

 public:
  // --- Script, configuration and protocol cache ---
  // Insert or replace an entry. The Lua host stores every script-cache reply (event 15004) through these.
  void SaveLuaScript(const std::string& name, script::Bytes content) {
    cache_.SaveLuaScript(name, std::move(content));
  }
  void SaveConfig(const std::string& name, std::string content) {
    cache_.SaveConfig(name, std::move(content));
  }
  void SavePb(const std::string& name, std::string content) { cache_.SavePb(name, std::move(content)); }
  // False while any requested entry (scripts, then configuration, then protocol) has no value.
  bool IsLuaCacheFinished() const { return cache_.IsLuaCacheFinished(); }
  // The stored script (none for a name that is absent or has not arrived).
  std::optional<script::Bytes> GetLuaScriptContent(std::string_view name) const {
    return cache_.GetLuaScriptContent(name);
  }
  // The stored texts; "" for a name that is absent or has not arrived.
  std::string GetConfigContent(std::string_view name) const { return cache_.GetConfigContent(name); }
  std::string GetPbContent(std::string_view name) const { return cache_.GetPbContent(name); }
  std::vector<std::string> GetPbKeys() const { return cache_.GetPbKeys(); }

  // Requests every entry of the record bundle's script list (scene "LuaScript", ID 9009, reply 15004,
  // object name = the entry) through the LuaInterface on this object, after adding the entry, still
  // empty, to the cache of its kind (hotupdate/script_requests.h). The asset loaders must be up
  // (CheckInit); the replies fill the caches and the last one starts the game. Every entry is added
  // (emptied again when it is there already) before the first request goes out.
  void CacheLuaScript();
  // Calls CheckInit of the LuaInterface on this object: installs the module loader backed by the script
  // cache and sends message 3000, which attaches the asset loaders.
  void CheckInit();

  lua::ScriptCache& GetScriptCache() override { return cache_; }

 private:
  lua::ScriptCache cache_;
};

}  // namespace hotupdate
