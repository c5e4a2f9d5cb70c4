#include "hotupdate/script_requests.h"

#include "engine/archive_names.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "framework/events.h"
#include "framework/msg_asset_res.h"
#include "hotupdate/calculate_tools.h"
#include "hotupdate/hot_update_tool.h"
#include "lua/lua_interface.h"

namespace hotupdate {

ScriptListEntry ParseScriptListEntry(std::string_view entry) {
  ScriptListEntry parsed;
  parsed.kind = lua::ScriptCache::KindOf(entry);
  std::size_t first = entry.find('/');
  if (first == std::string_view::npos) {
    parsed.bundle = std::string(engine::kScriptScene);
    parsed.asset = std::string(entry);
  } else {
    parsed.bundle = std::string(entry.substr(0, first));
    parsed.asset = std::string(entry.substr(entry.rfind('/') + 1));
  }
  return parsed;
}

void HotUpdateTool::CacheLuaScript() {
  auto* host = GetComponent<lua::LuaInterface>();
  if (!host) {
    engine::log::Error("HotUpdateTool: no LuaInterface on '{}'; scripts not requested",
                       GetGameObject()->Path());
    return;
  }
  // Every entry is in the caches, empty, before the first request goes out: a loader may answer inside
  // SendToMsg (its archive already open), and the cache must not look complete after that first reply.
  std::vector<std::string> entries = CalculateTools::ReadLuaScriptList();
  std::vector<ScriptListEntry> parsed;
  parsed.reserve(entries.size());
  for (const std::string& entry : entries) {
    parsed.push_back(ParseScriptListEntry(entry));
    cache_.Request(entry);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    framework::MsgAssetRes request(true, framework::MsgId(framework::AssetEvent::LoadLuaScript),
                                   std::string(engine::kScriptScene), parsed[i].bundle, parsed[i].asset,
                                   framework::MsgId(framework::LuaEvent::LoadLuaScript), nullptr, entries[i]);
    host->SendToMsg(request);
  }
}

}  // namespace hotupdate
