/*
 * Implements the tool's entry points for scripts and the helpers its download routines share.
 * Calls that start a download check and convert their arguments here, then hand over to a routine.
 * Progress and results go back as numbered events through the LuaInterface on the same object,
 * cached in luaInterFace_ or looked up while that is still null.
 */
#include "hotupdate/hot_update_tool.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "framework/session.h"
#include "hotupdate/path_tools.h"
#include "hotupdate/progress_text.h"
#include "lua/lua_interface.h"

namespace hotupdate {

void HotUpdateTool::CheckInit() {
  auto* host = GetComponent<lua::LuaInterface>();
  if (!host) {
    engine::log::Error("HotUpdateTool: no LuaInterface on '{}'", GetGameObject()->Path());
    return;
  }
  host->CheckInit();
}

void HotUpdateTool::SendLuaEvent(std::uint16_t id, const std::string& text) {
  auto* host = luaInterFace_ ? luaInterFace_ : GetComponent<lua::LuaInterface>();
  if (!host) {
    engine::log::Error("HotUpdateTool: no LuaInterface on '{}' for event {} {}", GetGameObject()->Path(), id,
                       text);
    return;
  }
  host->SendLuaEventMsg(id, text);
}

void HotUpdateTool::SendClientEvent(std::uint16_t id, const std::string& text) {
  auto* host = luaInterFace_ ? luaInterFace_ : GetComponent<lua::LuaInterface>();
  // Unlike SendLuaEvent, a missing host drops the event without a log entry.
  if (host) host->CallGameEvent(id, text);
}

void HotUpdateTool::UpdateProcessUI(float downLoadCount, float totalDownLoadCount,
                                    const std::string& eventContent) {
  SendLuaEvent(15002, ProgressText(std::min(downLoadCount, 10.0f), totalDownLoadCount, eventContent));
}

const std::vector<std::string>& HotUpdateTool::VersionContent() const {
  // The split happens once and is kept, even when it is empty because nothing was fetched yet.
  // Whatever replaces remoteList_ must also reset remoteLines_, or the old lines are returned.
  if (!remoteLines_) remoteLines_ = remoteFetched_ ? SplitLines(*remoteList_) : std::vector<std::string>{};
  return *remoteLines_;
}

std::filesystem::path HotUpdateTool::BundleRoot() const {
  return IPathTools::GetAssetBundlePath();
}

std::string HotUpdateTool::CdnUrl() const {
  auto url = framework::Session::Instance().CurGameUrl();
  return url ? url->CdnUrl : std::string();
}

void HotUpdateTool::DownLoadPlatformAsset(const std::string& eventContent) {
  StartRoutine(iDownLoadPlatformAsset(eventContent));
}

std::uint16_t HotUpdateTool::EventIdOf(double eventID) {
  // The integer part, then its low 16 bits (a wrap, as the narrowing of an integer does); a value with
  // no integer part within reach (NaN, infinities, beyond 2^63) has none to keep and reads as 0.
  const double whole = std::trunc(eventID);
  // Written as a negated comparison because NaN compares false and so also returns 0. The bound
  // lies just under 2^63, which keeps the signed cast defined.
  if (!(std::fabs(whole) < 9.2e18)) return 0;
  // 65541.7 gives 5, and -1 gives 65535.
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)) & 0xFFFFu);
}

void HotUpdateTool::DownLoadAssetBundle(const std::vector<std::string>& expectAbNameList,
                                        const std::vector<std::string>& excludeAbNameList, double eventID,
                                        const std::string& eventContent) {
  // A refused call sends no event at all, so its eventID never arrives on its account.
  if (isDownLoadAsset_) return;
  const std::uint16_t id = EventIdOf(eventID);
  if (static_cast<double>(id) != eventID)
    engine::log::Warning("HotUpdateTool: DownLoadAssetBundle event ID {} is no 16-bit message ID; {} is sent",
                         eventID, id);
  // Set before the event goes out, so a script that calls again from its handler is turned away
  // instead of starting a second routine.
  isDownLoadAsset_ = true;
  SendLuaEvent(15002, "0_1_" + eventContent);
  StartRoutine(iDownLoadAssetBundle(expectAbNameList, excludeAbNameList, id, eventContent));
}

}  // namespace hotupdate
