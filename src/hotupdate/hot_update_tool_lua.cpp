#include <algorithm>
#include <string_view>

#include "hotupdate/hot_update_tool.h"
#include "hotupdate/register.h"
#include "script/class.h"
#include "script/error.h"
#include "script/table.h"

namespace hotupdate {
namespace {

// A script's table of name to version, in name order (a Lua table has no order of its own). Entries
// whose key or value is not a text are skipped.
VersionTable VersionTableOf(const script::Table& table) {
  VersionTable result;
  if (!table) return result;
  std::vector<VersionEntry> entries;
  table.ForEachString([&](std::string_view name, std::string_view version) {
    entries.push_back({std::string(name), std::string(version)});
  });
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

// A store into the script cache on a script's behalf: a text past the scripts' memory budget is refused
// with a Lua error, "SaveLuaScript: 'name' (N bytes) refused: ...".
template <class V>
auto StoringOnCache(const char* what, bool (lua::ScriptCache::*member)(const std::string&, V, std::string*)) {
  return [what, member](HotUpdateTool& tool, const std::string& name, V value) {
    std::string refusal;
    if (!(tool.GetScriptCache().*member)(name, std::move(value), &refusal))
      throw script::Error(std::string(what) + ": " + refusal);
  };
}

}  // namespace

void BindHotUpdateTool() {
  script::Class<HotUpdateTool>("HotUpdateTool")
      .Method("SaveLuaScript", StoringOnCache("SaveLuaScript", &lua::ScriptCache::SaveLuaScript))
      .Method("SaveConfig", StoringOnCache("SaveConfig", &lua::ScriptCache::SaveConfig))
      .Method("SavePb", StoringOnCache("SavePb", &lua::ScriptCache::SavePb))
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
      .Method("ReportDownloadBytes", &HotUpdateTool::ReportDownloadBytes)
      .Method("AskBeforeDownload", &HotUpdateTool::AskBeforeDownload)
      .Method("ConfirmDownload", &HotUpdateTool::ConfirmDownload)
      .Property("VersionContent", &HotUpdateTool::VersionContent)
      .Method("ChooseGameUrl", &HotUpdateTool::ChooseGameUrl)
      .Method("copyAppUrl", &HotUpdateTool::copyAppUrl)
      .Method("closeVersionError", &HotUpdateTool::closeVersionError)
      .Property("VersionData", &HotUpdateTool::VersionData)
      .Property("PingFailed", &HotUpdateTool::PingFailed);
}

}  // namespace hotupdate
