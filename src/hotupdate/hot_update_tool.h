#pragma once
// The hot-update tool scripts call: it brings the bundle root up to date from the current content server
// (the platform manifest files, then every selected archive whose local copy is missing or out of date,
// copied from the package when the packaged copy is current), reports progress as Lua events 15002,
// keeps the record of complete game modules, owns the script, configuration and protocol caches (filled
// before the game starts, read by `require` and by scripts) and brings up the asset loaders through the
// Lua host. It sits on the Lua host's scene object.
//
// The local version list is kept true by the tool itself: an out-of-date archive's entry leaves the list
// before its file is replaced, and an archive's entry is written only after its file is saved, each list
// write atomic, so whenever the process dies the list claims no version a file does not have, and the
// next run fetches only what is missing. Names from the server's list that would leave the bundle root
// are refused (logged) and left out; an archive whose version is a SHA-256 is checked before it is saved.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "framework/settings.h"
#include "framework/version_info.h"
#include "hotupdate/archive_sizes.h"
#include "hotupdate/download_channel.h"
#include "hotupdate/game_modules.h"
#include "hotupdate/version_lists.h"
#include "hotupdate/version_signature.h"
#include "lua/script_cache.h"
#include "script/stack.h"

namespace engine {
class GameObject;
}
namespace lua {
class LuaInterface;
}

namespace hotupdate {

class HotUpdateTool : public engine::Component, public lua::ScriptCacheHost {
  ENGINE_COMPONENT(HotUpdateTool)

 public:
  static constexpr double kDownloadLimitSeconds = 30;

  // Places the version panel "Prefab/VersionError" under this object, hidden.
  void Awake() override;
  // Finds the Lua host on this object and logs "hot update tools start".
  void Start() override;

  // --- Version check and server choice ---
  // Logs "choose game url is:" + content and reads it as a VersionInfo record. A root version equal to
  // the client's starts the timing of the five server sets (their content servers, one after another);
  // any other shows the version panel, and the client stays there. Text that is no VersionInfo record
  // is logged and sets PingFailed, so the scripts can tell.
  void ChooseGameUrl(const std::string& content);
  // Puts the panel's application address on the clipboard through the ClipboardTool on this object.
  void copyAppUrl();
  // Destroys the panel and quits the application.
  void closeVersionError();
  const std::optional<framework::VersionInfo>& VersionData() const { return versionData_; }
  bool PingFailed() const { return pingFailed_; }
  engine::GameObject* VersionPanel() const;
  // The time limits, in seconds, the last choice gave its candidates in order.
  const std::vector<int>& PingLimits() const { return pingLimits_; }

  // --- Download channel: one download at a time, one result slot ---
  // GET of s3Url + "/AssetBundles/" + platform word + "/" + fileName with a time limit in seconds.
  void downLoad(const std::string& s3Url, const std::string& fileName, double limitTime);
  // Read of the packaged copy: packaged data folder + "/AssetBundles/" + platform word + "/" + fileName.
  void downLoadLocalFile(const std::string& fileName);
  bool isDownLoadFinish() { return channel_.IsDownLoadFinish(); }
  // The body as text; "downloaderror" after a failure.
  std::string getDownLoadContent() const { return channel_.Content(); }
  // The body as lines: CR removed, split at LF, empty pieces kept.
  std::vector<std::string> getLineString() const { return channel_.LineString(); }

  // --- Files of the bundle root (names resolved inside it; see bundle_files.h) ---
  // Saves the channel's body as the file; nothing is saved after a failed download.
  bool saveDownLoadFile(const std::string& fileName);
  void removeLoadFile(const std::string& fileName);
  bool isExistFile(const std::string& fileName) const;
  std::vector<std::string> loadTxtFile(const std::string& fileName) const;
  std::vector<std::string> readFile(const std::string& path) const;
  void deleteTxtFile(const std::string& fileName);
  bool writeVersions(const std::string& fileName, const VersionTable& lineString);

  // --- Downloads, driven by the scripts ---
  // Waits for Session.curGameUrl, fetches the platform manifest and its companion (events 5 and 10 of
  // 100) and sets plateformAssetFinished.
  void DownLoadPlatformAsset(const std::string& eventContent);
  // Ignored while one runs. Otherwise sends 15002 "0_1_<eventContent>" and brings the selected archives
  // up to date, ending with Lua event `eventID` (truncated to 16 bits, EventIdOf; a warning when that
  // changes the value) and `eventContent`.
  void DownLoadAssetBundle(const std::vector<std::string>& expectAbNameList,
                           const std::vector<std::string>& excludeAbNameList, double eventID,
                           const std::string& eventContent);
  // The message ID a script's number stands for: its integer part truncated to its low 16 bits.
  static std::uint16_t EventIdOf(double eventID);
  // Stops a running bundle download at the next archive that had to be fetched, once it arrived.
  void StopDownLoad(bool value) { stopDownload_ = value; }
  bool GameLoaded(const std::string& gameName) const { return modules_.GameLoaded(gameName); }
  // The server's version list lines, once fetched (made from its text when first asked for).
  const std::vector<std::string>& VersionContent() const;
  // The client's own byte progress event, beside the 15002 events: "<bytes done>_<bytes total or
  // -1>_<bytes per second>_<eventContent>", at most one every 100 ms while archives arrive and one as
  // the download ends (before its final event). Sent only to a script that asked for it, so that
  // scripts written for the 15002 events alone see the events they always saw.
  static constexpr std::uint16_t kByteProgressEvent = 15010;
  void ReportDownloadBytes(bool value) { reportBytes_ = value; }
  // The client's own event before a bundle download fetches anything (after the selection and the
  // local and packaged lists): "<archives to fetch>_<their bytes, or -1 when the server gave no
  // sizes>_<eventContent>". Sent to a script that asked for byte progress or for a question; with
  // AskBeforeDownload(true), a download with archives to fetch then waits for ConfirmDownload: true
  // goes on, false (or a StopDownLoad) ends it with nothing changed and no final event.
  static constexpr std::uint16_t kDownloadSizeEvent = 15011;
  void AskBeforeDownload(bool value) { askBeforeDownload_ = value; }
  void ConfirmDownload(bool value) { confirmation_ = value; }
  // Sends 15002 "<downLoadCount, at most 10>_<total>_<eventContent>".
  void UpdateProcessUI(float downLoadCount, float totalDownLoadCount, const std::string& eventContent);

  bool PlateformAssetFinished() const { return plateformAssetFinished_; }
  bool IsDownLoadAsset() const { return isDownLoadAsset_; }
  const GameModules& Modules() const { return modules_; }
  // Archives a bundle download fetches at once (at least 1).
  void SetParallelDownloads(std::size_t count) { parallel_ = count ? count : 1; }

  // --- Script, configuration and protocol cache (lua/script_cache.h) ---
  // The caches this tool owns. The Lua host files every script-cache reply (event 15004) in them;
  // scripts reach their members (SaveLuaScript, GetConfigContent, ...) as members of this tool.
  lua::ScriptCache& GetScriptCache() override { return cache_; }
  const lua::ScriptCache& GetScriptCache() const { return cache_; }
  // Requests every entry of the record bundle's script list (scene "LuaScript", ID 9009, reply 15004,
  // object name = the entry) through the LuaInterface on this object, after adding the entry, still
  // empty, to the cache of its kind (hotupdate/script_requests.h). The asset loaders must be up
  // (CheckInit); the replies fill the caches and the last one starts the game. Every entry is added
  // (emptied again when it is there already) before the first request goes out.
  void CacheLuaScript();
  // Calls CheckInit of the LuaInterface on this object: installs the module loader backed by the script
  // cache and sends message 3000, which attaches the asset loaders.
  void CheckInit();

 private:
  engine::Routine iChooseGameUrl();
  void ShowVersionError();
  engine::Routine iDownLoadPlatformAsset(std::string eventContent);
  engine::Routine iDownLoadAssetBundle(std::vector<std::string> expect, std::vector<std::string> exclude,
                                       std::uint16_t eventID, std::string eventContent);
  // Fetches `fileName` into the channel until it arrives, pausing between tries (ArchiveTransfers).
  // With `stoppable`, ends early on StopDownLoad, the channel then failed.
  engine::Routine FetchUntilArrived(std::string fileName, std::size_t maxBytes, bool stoppable);
  void SendLuaEvent(std::uint16_t id, const std::string& text);
  // An event of the client's own (not one of the Lua host's message IDs): straight to gameEvent.
  void SendClientEvent(std::uint16_t id, const std::string& text);
  // --- Signed roots (signed_root.cpp) ---
  // A public key is set: the platform files and the list must be covered by a signed statement.
  static bool SignedRoots();
  // The statement of a signature file that verifies and is not older than the last one applied here;
  // none with `problem`.
  static std::optional<VersionStatement> AcceptStatement(std::string_view signatureFile,
                                                         std::string& problem);
  // Keeps the statement's sequence as the last one applied (the highest ever kept stays).
  static void RecordApplied(const VersionStatement& statement);
  std::filesystem::path BundleRoot() const;
  std::string CdnUrl() const;

  lua::LuaInterface* luaInterFace_ = nullptr;
  engine::Ref<engine::GameObject> versionError_;
  std::optional<framework::VersionInfo> versionData_;
  bool pingFailed_ = false;
  std::vector<int> pingLimits_;
  DownloadChannel channel_;
  // With signed roots: the statement the platform files saved last were checked against.
  std::optional<VersionStatement> platformStatement_;
  // The server's list as fetched, shared by the tables a download views it through; its lines are
  // made only for a script that asks for them.
  std::shared_ptr<const std::string> remoteList_ = std::make_shared<const std::string>();
  mutable std::optional<std::vector<std::string>> remoteLines_;
  bool remoteFetched_ = false;
  std::vector<std::string> streamVersionContent_;
  bool streamRead_ = false;
  GameModules modules_;
  bool plateformAssetFinished_ = false;
  bool isDownLoadAsset_ = false;
  bool stopDownload_ = false;
  bool reportBytes_ = false;
  bool askBeforeDownload_ = false;
  std::optional<bool> confirmation_;
  // The sizes file of the server's list, once asked for (none when it was missing or refused), and the
  // signed statement the list was accepted with.
  std::optional<ArchiveSizes> remoteSizes_;
  bool sizesFetched_ = false;
  std::optional<VersionStatement> listStatement_;
  std::size_t parallel_ = framework::Settings{}.parallelDownloads;  // Awake takes the setting
  lua::ScriptCache cache_;
};

}  // namespace hotupdate
