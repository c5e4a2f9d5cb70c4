// The version check and the choice of a server set: the reply's root version against the client's, then
// each candidate's content server timed by fetching the platform manifest, the fastest chosen.
//
// Decisions where the flow leaves a choice: a candidate that is empty, not a GameUrl record or without
// a content server counts as failed (999999999 ms), and so does one whose content server is no http or
// https address (nothing else is ever fetched from); a reply that is no VersionInfo record sets PingFailed.

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/text.h"
#include "engine/uri.h"
#include "framework/session.h"
#include "framework/settings.h"
#include "hotupdate/calculate_tools.h"
#include "hotupdate/hot_update_tool.h"
#include "hotupdate/path_tools.h"
#include "lua/clipboard_tool.h"
#include "lua/lua_interface.h"

namespace hotupdate {
namespace {

constexpr std::string_view kVersionPanel = "Prefab/VersionError";
// Also the starting best time, so under the strict comparison below a failed candidate is never
// chosen.
constexpr std::int64_t kFailedMs = 999999999;

nlohmann::json Label(const char* name) {
  return {{"name", name}, {"components", nlohmann::json::array({{{"type", "Text"}}})}};
}
nlohmann::json ButtonNode(const char* name) {
  return {{"name", name}, {"components", nlohmann::json::array({{{"type", "Button"}}})}};
}

// The panel ships inside the program, so every installation has it whatever its packaged folder holds.
void ProvideVersionPanel() {
  // These node names must match the "bg/..." paths that ShowVersionError and copyAppUrl look up.
  nlohmann::json bg = {
      {"name", "bg"},
      {"children", nlohmann::json::array({Label("newVersion"), Label("currVersion"), Label("AppUrl"),
                                          ButtonNode("CopyBtn"), ButtonNode("CloseBtn")})}};
  engine::Resources::AddTemplate(std::string(kVersionPanel),
                                 {{"name", "VersionError"}, {"children", nlohmann::json::array({bg})}});
}

// A null panel, a missing child or a child without a Text gives null, so callers test only the
// result.
engine::Text* LabelAt(engine::GameObject* panel, std::string_view path) {
  engine::GameObject* child = panel ? panel->FindChild(path) : nullptr;
  return child ? child->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

// The panel exists from Awake, so a main script woken after this tool can already be shown it.
void HotUpdateTool::Awake() {
  parallel_ = framework::Settings::Current().parallelDownloads;
  // Has to come before Instantiate, which asks for the template by the name registered here.
  ProvideVersionPanel();
  versionError_ = engine::Resources::Instantiate(kVersionPanel, GetGameObject());
  // Stays hidden until ShowVersionError activates it.
  if (versionError_) versionError_->SetActive(false);
}

void HotUpdateTool::Start() {
  luaInterFace_ = GetComponent<lua::LuaInterface>();
  engine::log::Info("hot update tools start");
}

engine::GameObject* HotUpdateTool::VersionPanel() const {
  return versionError_.Get();
}

void HotUpdateTool::ChooseGameUrl(const std::string& content) {
  engine::log::Info("choose game url is:" + content);
  versionData_ = framework::VersionInfo::Parse(content);
  if (!versionData_) {
    engine::log::Error("hot update: the version reply is no VersionInfo record; no server set is chosen");
    pingFailed_ = true;
    return;
  }
  // Only equality counts: any difference, older or newer, shows the panel and no server is timed.
  if (versionData_->root_version_id == framework::Settings::Current().rootVersion) {
    StartRoutine(iChooseGameUrl());
  } else {
    ShowVersionError();
  }
}

// Needs versionData_ to hold a record, which ChooseGameUrl ensures before calling. Missing labels
// and buttons are skipped one by one, so the rest of the panel still works.
void HotUpdateTool::ShowVersionError() {
  engine::GameObject* panel = versionError_.Get();
  if (!panel) {
    engine::log::Error("hot update: no version panel to show");
    return;
  }
  panel->SetActive(true);
  if (auto* label = LabelAt(panel, "bg/newVersion")) label->text = versionData_->root_version_id;
  if (auto* label = LabelAt(panel, "bg/currVersion"))
    label->text = framework::Settings::Current().rootVersion;
  if (auto* label = LabelAt(panel, "bg/AppUrl")) label->text = versionData_->appUrl;
  // The listeners hold this reference instead of a plain pointer and resolve it at the click, so a
  // click does nothing once the tool is gone.
  engine::Ref<HotUpdateTool> self(this);
  auto attach = [&](std::string_view path, void (HotUpdateTool::*action)()) {
    engine::GameObject* child = panel->FindChild(path);
    auto* button = child ? child->GetComponent<engine::Button>() : nullptr;
    if (!button) return;
    button->onClick.AddListener([self, action] {
      if (HotUpdateTool* tool = self.Get()) (tool->*action)();
    });
  };
  attach("bg/CopyBtn", &HotUpdateTool::copyAppUrl);
  attach("bg/CloseBtn", &HotUpdateTool::closeVersionError);
}

void HotUpdateTool::copyAppUrl() {
  // The address comes from the label, so what is copied is what the panel shows.
  auto* label = LabelAt(versionError_.Get(), "bg/AppUrl");
  auto* clipboard = GetComponent<lua::ClipboardTool>();
  if (!label || !clipboard) {
    engine::log::Error("hot update: nothing to copy the application address with");
    return;
  }
  clipboard->CopyToClipboard(label->text);
}

void HotUpdateTool::closeVersionError() {
  if (engine::GameObject* panel = versionError_.Get()) engine::Destroy(panel);
  engine::QuitApplication();
}

engine::Routine HotUpdateTool::iChooseGameUrl() {
  const framework::VersionInfo candidates = *versionData_;
  const std::string platform = IPathTools::GetPlatformFolderName();
  int chosen = -1;
  std::int64_t best = kFailedMs;
  pingLimits_.clear();
  for (int index = 1; index <= framework::VersionInfo::kGameUrlCount; ++index) {
    auto url = candidates.GameUrlRecord(index);
    const std::int64_t start = CalculateTools::CurremtMSeconds();
    const int limit = best >= 3000 ? 4 : static_cast<int>(best / 1000 + 1);
    pingLimits_.push_back(limit);
    std::int64_t elapsed = kFailedMs;
    if (url && !url->CdnUrl.empty() && !engine::IsWebUrl(url->CdnUrl)) {
      engine::log::Warning(
          "hot update: server set {} is not timed: its content server {} is no http or https "
          "address",
          index, url->CdnUrl);
    } else if (url && !url->CdnUrl.empty()) {
      downLoad(url->CdnUrl, platform, limit);
      co_await engine::Until([this] { return channel_.IsDownLoadFinish(); });
      if (!channel_.Failed())
        elapsed = CalculateTools::CurremtMSeconds() - start;
      else
        engine::log::Warning("hot update: server set {} did not answer: {}", index, channel_.FailureReason());
    }
    if (elapsed < best) {
      best = elapsed;
      chosen = index;
    }
  }
  if (chosen < 0) {
    pingFailed_ = true;
    engine::log::Warning("hot update: no server set answered");
    co_return;
  }
  engine::log::Info("hot update: server set {} chosen ({} ms)", chosen, best);
  framework::Session::Instance().SetCurGameUrl(candidates.GameUrlRecord(chosen));
}

}  // namespace hotupdate
