// The platform step of a hot update: the platform manifest archive and its text companion, fetched
// again on every call, each retried until it arrives (and, with signed roots, until it is the file the
// root's signed statement covers).

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "framework/session.h"
#include "hotupdate/archive_transfers.h"
#include "hotupdate/bundle_files.h"
#include "hotupdate/hot_update_tool.h"
#include "hotupdate/path_tools.h"

namespace hotupdate {

engine::Routine HotUpdateTool::FetchUntilArrived(std::string fileName, std::size_t maxBytes, bool stoppable) {
  RetryPause pause;
  for (;;) {
    channel_.Start(ContentUrl(CdnUrl(), IPathTools::GetPlatformFolderName(), fileName), kDownloadLimitSeconds,
                   maxBytes);
    co_await engine::Until([this] { return channel_.IsDownLoadFinish(); });
    if (!channel_.Failed()) co_return;
    engine::log::Warning("hot update: download of {} failed ({}), trying again in {} s", fileName,
                         channel_.FailureReason(), pause.Seconds());
    if (stoppable && stopDownload_) co_return;
    co_await engine::Seconds{pause.Take()};
  }
}

engine::Routine HotUpdateTool::iDownLoadPlatformAsset(std::string eventContent) {
  co_await engine::Until([] { return framework::Session::Instance().CurGameUrl().has_value(); });
  const std::string platform = IPathTools::GetPlatformFolderName();
  const float total = 100;
  const std::vector<std::pair<std::string, float>> steps = {{platform, 5.0f},
                                                            {platform + ".manifest", 15.0f}};
  RetryPause pause;
  std::optional<VersionStatement> statement;
  for (bool done = false; !done;) {
    // With signed roots, both files must be the ones a statement covers that is not older than the
    // last one applied; a file that does not match (the root replaced meanwhile) starts the step again.
    for (bool covered = !SignedRoots(); !covered;) {
      co_await FetchUntilArrived(std::string(kVersionSignatureFile), kMaxVersionSignatureFileBytes, false);
      std::string problem;
      statement = AcceptStatement(channel_.Content(), problem);
      covered = statement && std::all_of(steps.begin(), steps.end(), [&](const auto& step) {
                  if (statement->Sha256Of(step.first)) return true;
                  problem = "it does not cover " + step.first;
                  return false;
                });
      if (!covered) {
        engine::log::Error("hot update: the server's signature file is refused: {}; trying again in {} s",
                           problem, pause.Seconds());
        co_await engine::Seconds{pause.Take()};
      }
    }
    done = true;
    for (std::size_t k = 0; k < steps.size() && done;) {
      const auto& [name, downloaded] = steps[k];
      co_await FetchUntilArrived(name, engine::WebRequest::kDefaultMaxBodyBytes, false);
      if (statement && !statement->Covers(name, channel_.Bytes())) {
        engine::log::Warning("hot update: {} is not the file the signed root covers, trying again in {} s",
                             name, pause.Seconds());
        co_await engine::Seconds{pause.Take()};
        done = false;
      } else if (!bundle_files::Save(BundleRoot(), name, channel_.Bytes())) {
        // A save that fails (a full disk) is tried again later, with the file fetched again.
        co_await engine::Seconds{pause.Take()};
      } else {
        UpdateProcessUI(downloaded, total, eventContent);
        ++k;
      }
    }
  }
  if (statement) {
    RecordApplied(*statement);
    platformStatement_ = std::move(statement);
  }
  plateformAssetFinished_ = true;
}

}  // namespace hotupdate
