#pragma once
// What the script-cache tests start from: the components registered, a packed script list over four
// archives, and the Lua host with the HotUpdateTool beside it.

#include <filesystem>
#include <string>

#include "assets/packer.h"
#include "hotupdate/hot_update_tool.h"
#include "lua/lua_interface.h"
#include "support/packing/pack_fixture.h"

namespace testsupport {

// The component types the script cache runs on: the engine's, the framework's, the Lua host's and hot
// update's, in dependency order.
void RegisterScriptCacheComponents();

// Scripts in two archives (one listed with bare names), configuration and protocol texts in one each,
// written into `content` and packed into `bundleRoot`. The script list reads "main.lua.txt",
// "Lua/ui/login.lua.txt", "Config/items.json" and "Protobuf/login.txt".
assets::PackResult PackScriptCacheContent(const Content& content, const std::filesystem::path& bundleRoot);

struct LuaHostWithTool {
  lua::LuaInterface* host = nullptr;
  hotupdate::HotUpdateTool* tool = nullptr;
};

// A new object "Lua" carrying the Lua host with `code` as its main script and the tool beside it, both
// awake once the object is active.
LuaHostWithTool AddLuaHostWithTool(const std::string& code);

}  // namespace testsupport
