// The platform step of a hot update: the platform manifest archive and its text companion, fetched
// again on every call, each retried until it arrives.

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
  for (const auto& [name, downloaded] : steps) {
    RetryPause pause;
    for (;;) {
      co_await FetchUntilArrived(name, engine::WebRequest::kDefaultMaxBodyBytes, false);
      if (bundle_files::Save(BundleRoot(), name, channel_.Bytes())) break;
      // A save that fails (a full disk) is tried again later, with the file fetched again.
      co_await engine::Seconds{pause.Take()};
    }
    UpdateProcessUI(downloaded, total, eventContent);
  }
  plateformAssetFinished_ = true;
}

}  // namespace hotupdate
