/*
 * Starts the downloads that scripts ask for and carries progress back to them as events. The two
 * DownLoad methods start routines, and UpdateProcessUI formats progress that SendLuaEvent passes
 * to the LuaInterface on the same object. BundleRoot and CdnUrl look their values up on each call,
 * so they follow a change of folder or server set.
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
  // luaInterFace_ is set in Start, so an event sent earlier looks the component up itself.
  auto* host = luaInterFace_ ? luaInterFace_ : GetComponent<lua::LuaInterface>();
  if (!host) {
    engine::log::Error("HotUpdateTool: no LuaInterface on '{}' for event {} {}", GetGameObject()->Path(), id,
                       text);
    return;
  }
  host->SendLuaEventMsg(id, text);
}

void HotUpdateTool::UpdateProcessUI(float downLoadCount, float totalDownLoadCount,
                                    const std::string& eventContent) {
  SendLuaEvent(15002, ProgressText(std::min(downLoadCount, 10.0f), totalDownLoadCount, eventContent));
}

std::filesystem::path HotUpdateTool::BundleRoot() const {
  return IPathTools::GetAssetBundlePath();
}

std::string HotUpdateTool::CdnUrl() const {
  auto url = framework::Session::Instance().CurGameUrl();
  // Empty until the session has a server set.
  return url ? url->CdnUrl : std::string();
}

void HotUpdateTool::DownLoadPlatformAsset(const std::string& eventContent) {
  StartRoutine(iDownLoadPlatformAsset(eventContent));
}

void HotUpdateTool::DownLoadAssetBundle(const std::vector<std::string>& expectAbNameList,
                                        const std::vector<std::string>& excludeAbNameList, double eventID,
                                        const std::string& eventContent) {
  if (isDownLoadAsset_) return;
  // The event ID arrives as a script number; like the 16-bit conversion it stands for, it is truncated.
  double truncated = std::trunc(eventID);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  // 65535.9 passes as 65535.
  if (!(truncated >= 0 && truncated <= 65535)) {
    engine::log::Error("HotUpdateTool: DownLoadAssetBundle event ID {} is no message ID", eventID);
    return;
  }
  // Set only after the ID is accepted, so a refused call does not block the next one.
  isDownLoadAsset_ = true;
  SendLuaEvent(15002, "0_1_" + eventContent);
  StartRoutine(iDownLoadAssetBundle(expectAbNameList, excludeAbNameList,
                                    static_cast<std::uint16_t>(truncated), eventContent));
}

}  // namespace hotupdate
