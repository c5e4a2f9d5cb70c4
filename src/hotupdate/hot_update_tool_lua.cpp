#include <algorithm>
#include <lua.hpp>

#include "hotupdate/hot_update_tool.h"
#include "hotupdate/register.h"
#include "script/class.h"
#include "script/table.h"

namespace hotupdate {
namespace {

// A script's table of name to version, in name order (a Lua table has no order of its own). Entries
// whose key or value is not a text are skipped.
VersionTable VersionTableOf(const script::Table& table) {
  VersionTable result;
  lua_State* L = table.State();
  if (!L) return result;
  std::vector<VersionEntry> entries;
  table.Push(L);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING) {
      std::size_t keyLength = 0, valueLength = 0;
      const char* key = lua_tolstring(L, -2, &keyLength);
      const char* value = lua_tolstring(L, -1, &valueLength);
      entries.push_back({std::string(key, keyLength), std::string(value, valueLength)});
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const auto& entry : entries)
    result.Set(entry.name, entry.version);
  return result;
}

// A member of the script cache, bound as a member of the tool that owns the cache.
template <class R, class... A>
auto OnCache(R (lua::ScriptCache::*member)(A...)) {
  return [member](HotUpdateTool& tool, A... args) -> R {
    return (tool.GetScriptCache().*member)(std::forward<A>(args)...);
  };
}
template <class R, class... A>
auto OnCache(R (lua::ScriptCache::*member)(A...) const) {
  return [member](const HotUpdateTool& tool, A... args) -> R {
    return (tool.GetScriptCache().*member)(std::forward<A>(args)...);
  };
}

}  // namespace

void BindHotUpdateTool() {
  script::Class<HotUpdateTool>("HotUpdateTool")
      .Method("SaveLuaScript", OnCache(&lua::ScriptCache::SaveLuaScript))
      .Method("SaveConfig", OnCache(&lua::ScriptCache::SaveConfig))
      .Method("SavePb", OnCache(&lua::ScriptCache::SavePb))
      .Method("IsLuaCacheFinished", OnCache(&lua::ScriptCache::IsLuaCacheFinished))
      .Method("GetLuaScriptContent", OnCache(&lua::ScriptCache::GetLuaScriptContent))
      .Method("GetConfigContent", OnCache(&lua::ScriptCache::GetConfigContent))
      .Method("GetPbContent", OnCache(&lua::ScriptCache::GetPbContent))
      .Method("GetPbKeys", OnCache(&lua::ScriptCache::GetPbKeys))
      .Method("CheckInit", &HotUpdateTool::CheckInit)
      .Method("CacheLuaScript", &HotUpdateTool::CacheLuaScript)
      .Method("downLoad", &HotUpdateTool::downLoad)
      .Method("downLoadLocalFile", &HotUpdateTool::downLoadLocalFile)
      .Method("isDownLoadFinish", &HotUpdateTool::isDownLoadFinish)
      .Method("getDownLoadContent", &HotUpdateTool::getDownLoadContent)
      .Method("getLineString", &HotUpdateTool::getLineString)
      .Method("saveDownLoadFile", &HotUpdateTool::saveDownLoadFile)
      .Method("removeLoadFile", &HotUpdateTool::removeLoadFile)
      .Method("isExistFile", &HotUpdateTool::isExistFile)
      .Method("loadTxtFile", &HotUpdateTool::loadTxtFile)
      .Method("readFile", &HotUpdateTool::readFile)
      .Method("deleteTxtFile", &HotUpdateTool::deleteTxtFile)
      .Method("writeVersions",
              [](HotUpdateTool& tool, const std::string& fileName, const script::Table& lineString) {
                return tool.writeVersions(fileName, VersionTableOf(lineString));
              })
      .Method("DownLoadPlatformAsset", &HotUpdateTool::DownLoadPlatformAsset)
      .Method("DownLoadAssetBundle", &HotUpdateTool::DownLoadAssetBundle)
      .Method("StopDownLoad", &HotUpdateTool::StopDownLoad)
      .Method("GameLoaded", &HotUpdateTool::GameLoaded)
      .Method("UpdateProcessUI", &HotUpdateTool::UpdateProcessUI)
      .Property("VersionContent", &HotUpdateTool::VersionContent)
      .Method("ChooseGameUrl", &HotUpdateTool::ChooseGameUrl)
      .Method("copyAppUrl", &HotUpdateTool::copyAppUrl)
      .Method("closeVersionError", &HotUpdateTool::closeVersionError)
      .Property("VersionData", &HotUpdateTool::VersionData)
      .Property("PingFailed", &HotUpdateTool::PingFailed);
}

}  // namespace hotupdate
