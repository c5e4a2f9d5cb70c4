// A bundle download: the server's version list against the local and the packaged one, then every
// selected archive whose local copy is missing or out of date, in server-list order.
//
// Decisions where the flow leaves a choice:
// - local entries the selection does not list stay as they are (files and entries): they belong to
//   modules the scripts did not ask for now, and the module bookkeeping counts them by their version;
// - a failed fetch of the server's list is tried again with a growing pause, and a StopDownLoad ends
//   the download while it waits; a packaged copy that cannot be read (or does not match a SHA-256
//   version) is fetched from the server instead;
// - with a version-list public key set, a list that is unsigned, whose signature does not verify or
//   does not cover it, whose statement is older than the last one applied, or whose platform files are
//   not the ones the platform step saved ends the download at once, logged, with no archive fetched and
//   no final event;
// - a StopDownLoad also ends a download whose next archive is waiting to be tried again, so a server
//   that is down cannot hold the scripts forever;
// - a name under which no file can be saved (a folder at its place, "sub/", ".", a part too long) is
//   logged and passed over as if it were current, before it is fetched or, when it turns so only while
//   the download runs, once its save failed; it joins no list and its module does not count as
//   complete. A save that fails for any other reason (a full disk) is tried again after a pause.

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/archive_names.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/web_request.h"
#include "framework/settings.h"
#include "hotupdate/archive_saves.h"
#include "hotupdate/archive_transfers.h"
#include "hotupdate/bundle_files.h"
#include "hotupdate/download_progress.h"
#include "hotupdate/hot_update_tool.h"
#include "hotupdate/path_tools.h"
#include "hotupdate/progress_text.h"
#include "hotupdate/version_signature.h"

namespace hotupdate {
namespace {

// Where a selected archive comes from; Unsavable: nowhere, as no file can ever be saved under its name.
enum class Source { Current, Package, Server, Unsavable };

// The most real time a bundle download spends in one frame waiting on its transfers (a third of a
// frame at 40 frames per second).
constexpr std::chrono::milliseconds kFrameShare{8};

double Now() {
  return engine::Engine::HasCurrent() ? engine::Engine::Current().Time() : 0.0;
}

}  // namespace

engine::Routine HotUpdateTool::iDownLoadAssetBundle(std::vector<std::string> expect,
                                                    std::vector<std::string> exclude, std::uint16_t eventID,
                                                    std::string eventContent) {
  co_await engine::Until([this] { return plateformAssetFinished_; });
  const std::filesystem::path root = BundleRoot();
  // Resolved once with every folder the names pass through: a thousand names cost a lstat each.
  engine::ConfinedRoot confined(root);
  const std::string platform = IPathTools::GetPlatformFolderName();
  VersionTable local, selected, all, packaged;

  if (!remoteFetched_) {
    co_await FetchUntilArrived(std::string(engine::kVersionsFile), kMaxVersionListBytes, true);
    if (channel_.Failed()) {
      isDownLoadAsset_ = false;
      co_return;
    }
    std::string list = channel_.Content();
    if (SignedRoots()) {
      channel_.Start(ContentUrl(CdnUrl(), platform, kVersionSignatureFile), kDownloadLimitSeconds,
                     kMaxVersionSignatureFileBytes);
      co_await engine::Until([this] { return channel_.IsDownLoadFinish(); });
      std::string problem;
      std::optional<VersionStatement> statement;
      if (channel_.Failed())
        problem = "it is not signed (" + channel_.FailureReason() + ")";
      else
        statement = AcceptStatement(channel_.Content(), problem);
      if (statement && !statement->Covers(engine::kVersionsFile,
                                          {reinterpret_cast<const std::uint8_t*>(list.data()), list.size()}))
        problem = "the signature does not cover it";
      // The platform files saved must be the ones this statement covers: no mix of two roots.
      const std::string manifest = platform + ".manifest";
      for (const std::string& name : {platform, manifest}) {
        if (!problem.empty()) break;
        const std::string* saved = platformStatement_ ? platformStatement_->Sha256Of(name) : nullptr;
        const std::string* covered = statement->Sha256Of(name);
        if (!saved || !covered || *saved != *covered)
          problem = "its platform files are not the ones saved; the platform step must run again";
      }
      if (!problem.empty()) {
        // Nothing of an unproven list is used; the next bundle download asks again.
        engine::log::Error("hot update: the server's version list is refused: {}; no archive is fetched",
                           problem);
        isDownLoadAsset_ = false;
        co_return;
      }
      RecordApplied(*statement);
    }
    remoteVersionContent_ = SplitLines(list);
    remoteFetched_ = true;
  }
  // Each listed name's place, resolved once for the whole download.
  std::unordered_map<std::string, std::filesystem::path> places;
  auto placeOf = [&](const std::string& name) -> std::optional<std::filesystem::path> {
    if (auto known = places.find(name); known != places.end()) return known->second;
    auto path = bundle_files::Resolve(confined, name);
    if (path) places.emplace(name, *path);
    return path;
  };
  for (const auto& line : remoteVersionContent_) {
    auto entry = ParseVersionLine(line);
    if (!entry || !placeOf(entry->name)) continue;
    all.Set(entry->name, entry->version);
    if (IsSelected(line, expect, exclude)) selected.Set(entry->name, entry->version);
  }
  const float total = static_cast<float>(selected.Size());

  // What the local list says, and what of it still has its file.
  VersionTable listed;
  for (const auto& line : bundle_files::LoadTxt(root, "Versions")) {
    auto entry = ParseVersionLine(line);
    if (!entry) continue;
    listed.Set(entry->name, entry->version);
    auto path = placeOf(entry->name);
    std::error_code ec;
    if (path && std::filesystem::is_regular_file(*path, ec)) local.Set(entry->name, entry->version);
  }

  if (!streamRead_) {
    downLoadLocalFile(std::string(engine::kVersionsFile));
    co_await engine::Until([this] { return channel_.IsDownLoadFinish(); });
    if (!channel_.Failed()) {
      streamVersionContent_ = channel_.LineString();
      streamRead_ = true;
    }
  }
  for (const auto& line : streamVersionContent_)
    if (auto entry = ParseVersionLine(line)) packaged.Set(entry->name, entry->version);

  // Out-of-date files go, and so do their entries, before anything replaces them: the list on disk
  // never claims a version for a file that is about to change.
  VersionTable onDisk = local;
  for (const auto& entry : local.Entries()) {
    const std::string* wanted = selected.Find(entry.name);
    if (wanted && *wanted != entry.version) {
      bundle_files::RemoveAt(places.at(entry.name));
      onDisk.Erase(entry.name);
    }
  }
  if (!(onDisk == listed)) bundle_files::WriteVersions(root, "Versions", onDisk);
  // A run killed while archives were being written left their temporary files behind.
  if (std::size_t stale = engine::RemoveStaleTemporaries(root))
    engine::log::Info("hot update: removed {} temporary files left by an earlier run", stale);
  // From here the list on disk is the saves' to keep: it grows by each batch of archives made durable.
  ArchiveSaves saves(root / "Versions.txt", onDisk);

  float downloaded = total * 0.1f;
  ArchiveTransfers transfers(CdnUrl(), platform, kDownloadLimitSeconds, parallel_);
  std::vector<Source> sources;
  sources.reserve(selected.Size());
  VersionTable unsavable;
  auto savable = [&](const VersionEntry& entry) {
    std::string reason = bundle_files::UnsavableReason(places.at(entry.name), entry.name);
    if (reason.empty()) return true;
    engine::log::Error("hot update: {} cannot be saved ({}); it is passed over", entry.name, reason);
    unsavable.Set(entry.name, entry.version);
    return false;
  };
  for (const auto& entry : selected.Entries()) {
    if (local.Has(entry.name, entry.version)) {
      sources.push_back(Source::Current);
    } else if (!savable(entry)) {
      sources.push_back(Source::Unsavable);
    } else if (packaged.Has(entry.name, entry.version)) {
      sources.push_back(Source::Package);
    } else {
      sources.push_back(Source::Server);
      transfers.Add(entry.name, entry.version);
    }
  }

  DownloadProgress progress;
  progress.toFetch = static_cast<std::size_t>(std::count_if(
      sources.begin(), sources.end(), [](Source s) { return s == Source::Package || s == Source::Server; }));
  const auto& entries = selected.Entries();
  std::size_t next = 0;
  RetryPause savePause;
  while (next < entries.size()) {
    const auto frameEnd = std::chrono::steady_clock::now() + kFrameShare;
    transfers.Pump(Now());
    bool stopped = false;
    bool saveFailed = false;
    while (next < entries.size()) {
      const VersionEntry& entry = entries[next];
      std::optional<std::vector<std::uint8_t>> bytes;
      if (sources[next] == Source::Current || sources[next] == Source::Unsavable) {
        downloaded += 0.9f;
        SendLuaEvent(15002, ProgressText(downloaded, total, eventContent));
        ++next;
        continue;
      }
      if (sources[next] == Source::Package) {
        downLoadLocalFile(entry.name);
        if (channel_.IsDownLoadFinish() && !channel_.Failed() &&
            BytesMatchVersion(channel_.Bytes(), entry.version)) {
          bytes = channel_.TakeBytes();
        } else {
          engine::log::Warning(
              "hot update: the packaged copy of {} cannot be used ({}); fetching it", entry.name,
              channel_.Failed() ? channel_.FailureReason() : "its bytes do not match " + entry.version);
          sources[next] = Source::Server;
          transfers.AddFront(entry.name, entry.version);
          transfers.Pump(Now());
        }
      }
      if (sources[next] == Source::Server) {
        if (!transfers.FrontReady()) {
          if (stopDownload_ && transfers.FrontPausing()) {
            stopped = true;
          } else if (transfers.FrontRunning() && std::chrono::steady_clock::now() < frameEnd) {
            // Within its share of the frame the download keeps the transfers moving itself, so that
            // archives that arrive in one round trip are not held to one per transfer and frame.
            engine::WebRequestService::Instance().Wait(1);
            engine::WebRequestService::Instance().Poll();
            transfers.Pump(Now());
            continue;
          }
          break;
        }
        bytes = transfers.TakeFront();
      }
      if (!bytes) break;
      if (stopDownload_) {
        stopped = true;
        break;
      }
      // The body is handed over, not copied: the saves' writer puts it on disk off this thread. Every
      // selected name was placed while the server's list was read.
      saves.Write(next, places.at(entry.name), entry.name, entry.version, std::move(*bytes));
      bytes.reset();
      local.Set(entry.name, entry.version);
      ++progress.saved;
      downloaded += 0.9f;
      SendLuaEvent(15002, ProgressText(downloaded, total, eventContent));
      ++next;
      transfers.Pump(Now());
      if (saves.Full()) break;
    }
    // The archives written so far go to be made durable and join the list, at most one list write per
    // frame; at the end (or a stop) the download waits for the last of them.
    if (stopped || next == entries.size())
      saves.Finish();
    else
      saves.Flush();
    if (auto failed = saves.TakeFailed()) {
      // Their bytes are gone again: from the first of them on, everything is fetched anew, in order.
      std::vector<std::size_t> again;
      std::size_t passedOver = 0;
      for (std::size_t k = *failed; k < next; ++k) {
        downloaded -= 0.9f;
        if (sources[k] == Source::Current || sources[k] == Source::Unsavable) continue;
        if (!savable(entries[k])) {
          sources[k] = Source::Unsavable;
          local.Erase(entries[k].name);
          ++passedOver;
          continue;
        }
        sources[k] = Source::Server;
        again.push_back(k);
      }
      for (auto k = again.rbegin(); k != again.rend(); ++k)
        transfers.AddFront(entries[*k].name, entries[*k].version);
      progress.saved -= std::min(progress.saved, again.size() + passedOver);
      progress.toFetch -= std::min(progress.toFetch, passedOver);
      next = *failed;
      saveFailed = !stopped && !again.empty();
    } else if (!saveFailed) {
      savePause.Reset();
    }
    progress.running = transfers.Running();
    progress.finished = stopped || next == entries.size();
    if (progress.toFetch > 0) ReportDownloadProgress(progress);
    if (stopped) {
      isDownLoadAsset_ = false;
      co_return;
    }
    if (saveFailed) {
      co_await engine::Seconds{savePause.Take()};
    } else if (next < entries.size()) {
      co_await engine::NextFrame{};
    }
  }

  modules_.GenLoadedGames(selected, all);
  modules_.GenLoadedGames(local, all);
  modules_.GenLoadedGames(unsavable, VersionTable{});  // pending: their modules are not complete
  modules_.SaveLoadGame();
  modules_.ClearPending();
  SendLuaEvent(eventID, eventContent);
  isDownLoadAsset_ = false;
}

}  // namespace hotupdate
