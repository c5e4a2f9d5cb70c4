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

#include <fmt/format.h>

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
#include "hotupdate/archive_sizes.h"
#include "hotupdate/archive_transfers.h"
#include "hotupdate/bundle_files.h"
#include "hotupdate/download_plan.h"
#include "hotupdate/download_progress.h"
#include "hotupdate/hot_update_tool.h"
#include "hotupdate/path_tools.h"
#include "hotupdate/progress_text.h"
#include "hotupdate/version_signature.h"

namespace hotupdate {
namespace {

using Source = ArchiveSource;

// The most real time a bundle download spends in one frame waiting on its transfers (a third of a
// frame at 40 frames per second).
constexpr std::chrono::milliseconds kFrameShare{8};

double Now() {
  return engine::Engine::HasCurrent() ? engine::Engine::Current().Time() : 0.0;
}

// Byte rates are the network's, so they are measured in real time, not in game time.
double RealSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

  if (!remoteFetched_) {
    co_await FetchUntilArrived(std::string(engine::kVersionsFile), kMaxVersionListBytes, true);
    if (channel_.Failed()) {
      isDownLoadAsset_ = false;
      co_return;
    }
    auto bytes = channel_.TakeBytes();
    auto list = std::make_shared<const std::string>(bytes.begin(), bytes.end());
    bytes = {};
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
      if (statement &&
          !statement->Covers(engine::kVersionsFile,
                             {reinterpret_cast<const std::uint8_t*>(list->data()), list->size()}))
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
      listStatement_ = std::move(statement);
    }
    remoteList_ = std::move(list);
    remoteLines_.reset();
    remoteFetched_ = true;
    remoteSizes_.reset();
    sizesFetched_ = false;
  }
  // The sizes file only informs, so it is asked for once per list, and only when someone shows the
  // figures; without one, or with one the signed root does not cover, the size is unknown.
  if (!sizesFetched_ && (reportBytes_ || askBeforeDownload_ || WatchingDownloads())) {
    channel_.Start(ContentUrl(CdnUrl(), platform, kArchiveSizesFile), kDownloadLimitSeconds,
                   kMaxArchiveSizesFileBytes);
    co_await engine::Until([this] { return channel_.IsDownLoadFinish(); });
    sizesFetched_ = true;
    if (!channel_.Failed()) {
      if (SignedRoots() && (!listStatement_ || !listStatement_->Covers(kArchiveSizesFile, channel_.Bytes())))
        engine::log::Warning(
            "hot update: the sizes file is not one the signed root covers; the size of the "
            "download is unknown");
      else
        remoteSizes_.emplace(std::make_shared<const std::string>(channel_.Content()));
    }
  }
  // A name's place is resolved where it is needed, not kept: a list of a million names would hold a
  // path for each. The root keeps the folders it resolved, so a name costs one lstat.
  auto placeOf = [&](std::string_view name) { return bundle_files::Resolve(confined, name); };
  auto hasPlace = [&](std::string_view name) { return placeOf(name).has_value(); };
  ServerSelection server = SelectServerEntries(remoteList_, expect, exclude, hasPlace);
  const VersionTable& all = server.all;
  const VersionTable& selected = server.selected;
  const float total = static_cast<float>(selected.Size());

  LocalState localState = ReadLocalList(bundle_files::LoadTxt(root, "Versions"), [&](std::string_view name) {
    auto path = placeOf(name);
    std::error_code ec;
    return path && std::filesystem::is_regular_file(*path, ec);
  });

  if (!streamRead_) {
    downLoadLocalFile(std::string(engine::kVersionsFile));
    co_await engine::Until([this] { return channel_.IsDownLoadFinish(); });
    if (!channel_.Failed()) {
      streamVersionContent_ = channel_.LineString();
      streamRead_ = true;
    }
  }
  DownloadPlan plan = PlanSources(server, localState, streamVersionContent_);
  // What is to be fetched is told before anything changes on disk, so a script may still say no.
  const FetchFigures figures = FiguresToFetch(plan, selected, remoteSizes_ ? &*remoteSizes_ : nullptr);
  if (reportBytes_ || askBeforeDownload_)
    SendClientEvent(kDownloadSizeEvent,
                    fmt::format("{}_{}_{}", figures.archives,
                                figures.bytes ? std::to_string(*figures.bytes) : "-1", eventContent));
  if (askBeforeDownload_ && figures.archives > 0) {
    confirmation_.reset();
    co_await engine::Until([this] { return confirmation_.has_value() || stopDownload_; });
    if (!confirmation_.value_or(false)) {
      engine::log::Info("hot update: the download of {} archives is not confirmed; nothing is fetched",
                        figures.archives);
      isDownLoadAsset_ = false;
      co_return;
    }
  }
  for (const std::string& name : plan.outOfDate)
    if (auto place = placeOf(name)) bundle_files::RemoveAt(*place);
  if (plan.rewriteLocalList) bundle_files::WriteVersions(root, "Versions", plan.onDisk);
  VersionTable local = std::move(localState.local);
  localState.listed = {};
  // A run killed while archives were being written left their temporary files behind.
  if (std::size_t stale = engine::RemoveStaleTemporaries(root))
    engine::log::Info("hot update: removed {} temporary files left by an earlier run", stale);
  // From here the list on disk is the saves' to keep: it grows by each batch of archives made durable.
  ArchiveSaves saves(root / "Versions.txt", std::move(plan.onDisk));

  float downloaded = total * 0.1f;
  ArchiveTransfers transfers(CdnUrl(), platform, kDownloadLimitSeconds, parallel_);
  std::vector<ArchiveSource>& sources = plan.sources;
  VersionTable unsavable;
  // Whether a file can be saved at `place`, the entry's place (none: refused, logged by Resolve).
  auto savable = [&](const VersionTable::Entry& entry, const std::optional<std::filesystem::path>& place) {
    std::string reason = place ? bundle_files::UnsavableReason(*place, entry.name) : "its place is refused";
    if (reason.empty()) return true;
    engine::log::Error("hot update: {} cannot be saved ({}); it is passed over", entry.name, reason);
    unsavable.Set(entry.name, entry.version);
    return false;
  };
  DownloadProgress progress;
  progress.bytesTotal = figures.bytes;
  progress.toFetch = static_cast<std::size_t>(std::count_if(
      sources.begin(), sources.end(), [](Source s) { return s == Source::Package || s == Source::Server; }));
  // The transfers are given the archives to fetch as their window has room, in list order, so a list
  // of a million archives costs them nothing until they come near. Whether an archive can be saved at
  // all is looked at here too, before it is fetched.
  std::size_t queued = 0;
  auto topUp = [&] {
    for (; queued < sources.size() && transfers.Room() > 0; ++queued) {
      if (sources[queued] != Source::Server) continue;
      const auto entry = selected.At(queued);
      auto place = placeOf(entry.name);
      if (!savable(entry, place)) {
        sources[queued] = Source::Unsavable;
        --progress.toFetch;
        continue;
      }
      transfers.Add(std::string(entry.name), std::string(entry.version), std::move(*place));
    }
  };

  const std::size_t count = selected.Size();
  std::size_t next = 0;
  // Bytes of the archives taken so far (fetched or copied); those on their way are the transfers'.
  std::uint64_t takenBytes = 0;
  ByteMeter meter(RealSeconds());
  RetryPause savePause;
  while (next < count) {
    const auto frameEnd = std::chrono::steady_clock::now() + kFrameShare;
    topUp();
    transfers.Pump(Now());
    bool stopped = false;
    bool saveFailed = false;
    while (next < count) {
      const VersionTable::Entry entry = selected.At(next);
      std::optional<FetchedArchive> fetched;
      if (sources[next] == Source::Current || sources[next] == Source::Unsavable) {
        downloaded += 0.9f;
        SendLuaEvent(15002, ProgressText(downloaded, total, eventContent));
        ++next;
        continue;
      }
      if (sources[next] == Source::Package && !savable(entry, placeOf(entry.name))) {
        sources[next] = Source::Unsavable;
        --progress.toFetch;
        continue;
      }
      if (sources[next] == Source::Package) {
        downLoadLocalFile(std::string(entry.name));
        if (channel_.IsDownLoadFinish() && !channel_.Failed() &&
            BytesMatchVersion(channel_.Bytes(), entry.version)) {
          fetched = FetchedArchive{channel_.TakeBytes(), {}, {}, {}};
          fetched->size = fetched->bytes.size();
        } else {
          engine::log::Warning("hot update: the packaged copy of {} cannot be used ({}); fetching it",
                               entry.name,
                               channel_.Failed() ? channel_.FailureReason()
                                                 : "its bytes do not match " + std::string(entry.version));
          auto place = placeOf(entry.name);
          if (!place) {
            sources[next] = Source::Unsavable;
            unsavable.Set(entry.name, entry.version);
            --progress.toFetch;
            continue;
          }
          sources[next] = Source::Server;
          transfers.AddFront(std::string(entry.name), std::string(entry.version), std::move(*place));
          topUp();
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
            topUp();
            transfers.Pump(Now());
            continue;
          }
          break;
        }
        fetched = transfers.TakeFront();
      }
      if (!fetched) break;
      if (sources[next] == Source::Server) takenBytes += fetched->size;
      if (stopDownload_) {
        stopped = true;
        break;
      }
      // The body is handed over, not copied: the saves' writer puts it on disk off this thread (or
      // adopts the file a large one went to as it arrived). Every selected name was placed while the
      // server's list was read.
      if (fetched->file.IsOpen()) {
        saves.Write(next, entry.name, entry.version, std::move(fetched->file));
      } else if (auto place = fetched->place.empty() ? placeOf(entry.name) : std::move(fetched->place)) {
        saves.Write(next, *place, entry.name, entry.version, std::move(fetched->bytes));
      } else {
        sources[next] = Source::Unsavable;  // its place was refused since the list was read (logged)
        unsavable.Set(entry.name, entry.version);
        fetched.reset();
        --progress.toFetch;
        continue;
      }
      fetched.reset();
      local.Set(entry.name, entry.version);
      ++progress.saved;
      downloaded += 0.9f;
      SendLuaEvent(15002, ProgressText(downloaded, total, eventContent));
      ++next;
      topUp();
      transfers.Pump(Now());
      if (saves.Full()) break;
    }
    // The archives written so far go to be made durable and join the list, at most one list write per
    // frame; at the end (or a stop) the download waits for the last of them.
    if (stopped || next == count)
      saves.Finish();
    else
      saves.Flush();
    if (auto failed = saves.TakeFailed()) {
      // Their bytes are gone again: from the first of them on, everything is fetched anew, in order.
      std::vector<std::pair<std::size_t, std::filesystem::path>> again;
      std::size_t passedOver = 0;
      for (std::size_t k = *failed; k < next; ++k) {
        downloaded -= 0.9f;
        if (sources[k] == Source::Current || sources[k] == Source::Unsavable) continue;
        auto place = placeOf(selected.At(k).name);
        if (!savable(selected.At(k), place)) {
          sources[k] = Source::Unsavable;
          local.Erase(selected.At(k).name);
          ++passedOver;
          continue;
        }
        sources[k] = Source::Server;
        again.push_back({k, std::move(*place)});
      }
      for (auto k = again.rbegin(); k != again.rend(); ++k)
        transfers.AddFront(std::string(selected.At(k->first).name),
                           std::string(selected.At(k->first).version), std::move(k->second));
      progress.saved -= std::min(progress.saved, again.size() + passedOver);
      progress.toFetch -= std::min(progress.toFetch, passedOver);
      next = *failed;
      saveFailed = !stopped && !again.empty();
    } else if (!saveFailed) {
      savePause.Reset();
    }
    progress.running = transfers.Running();
    progress.finished = stopped || next == count;
    progress.bytesDone = takenBytes + transfers.ReceivedBytes();
    const bool bytesDue = meter.Sample(RealSeconds(), progress.bytesDone);
    progress.bytesPerSecond = meter.Rate();
    if (progress.toFetch > 0) ReportDownloadProgress(progress);
    if (reportBytes_ && bytesDue && !progress.finished)
      SendClientEvent(kByteProgressEvent, ByteProgressText(progress.bytesDone, progress.bytesTotal,
                                                           progress.bytesPerSecond, eventContent));
    if (stopped) {
      isDownLoadAsset_ = false;
      co_return;
    }
    if (saveFailed) {
      co_await engine::Seconds{savePause.Take()};
    } else if (next < count) {
      co_await engine::NextFrame{};
    }
  }

  modules_.GenLoadedGames(selected, all);
  modules_.GenLoadedGames(local, all);
  modules_.GenLoadedGames(unsavable, VersionTable{});  // pending: their modules are not complete
  modules_.SaveLoadGame();
  modules_.ClearPending();
  if (reportBytes_)
    SendClientEvent(kByteProgressEvent,
                    ByteProgressText(takenBytes, progress.bytesTotal, meter.Rate(), eventContent));
  SendLuaEvent(eventID, eventContent);
  isDownLoadAsset_ = false;
}

}  // namespace hotupdate
