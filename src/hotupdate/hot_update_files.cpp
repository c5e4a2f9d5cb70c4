// HotUpdateTool's download channel and bundle-root file operations, as the scripts call them.

#include "engine/engine.h"
#include "engine/file_io.h"
#include "engine/log.h"
#include "hotupdate/bundle_files.h"
#include "hotupdate/hot_update_tool.h"
#include "hotupdate/path_tools.h"

namespace hotupdate {

// Returns at once; the result arrives in channel_ and is seen by polling IsDownLoadFinish.
// Starting drops a download still running there.
void HotUpdateTool::downLoad(const std::string& s3Url, const std::string& fileName, double limitTime) {
  channel_.Start(ContentUrl(s3Url, IPathTools::GetPlatformFolderName(), fileName), limitTime);
}

void HotUpdateTool::downLoadLocalFile(const std::string& fileName) {
  engine::log::Info("down load local file name is:" + fileName);
  // The packaged content is a folder or an archive (engine/packaged_content.h); a name that would lead
  // out of it reads as a failed download whose reason says so.
  static const engine::ApplicationSettings withoutEngine;
  const platform::PackagedContent& package =
      (engine::Engine::HasCurrent() ? engine::Engine::Current().Application() : withoutEngine)
          .PackagedContent();
  const std::string name = "AssetBundles/" + IPathTools::GetPlatformFolderName() + "/" + fileName;
  engine::log::Info("local file path is:" + package.Describe(name));
  channel_.StartLocal(package, name);
}

bool HotUpdateTool::saveDownLoadFile(const std::string& fileName) {
  // IsDownLoadFinish has to be asked first: it moves a completed request's outcome into the slot,
  // and until then Failed() is false even for a request that failed.
  if (!channel_.IsDownLoadFinish() || channel_.Failed()) {
    engine::log::Error("hot update: {} not saved: the download {}", fileName,
                       channel_.Failed() ? "failed" : "has not finished");
    return false;
  }
  // The bytes are only read here, not taken, so the channel's content stays available after
  // saving.
  return bundle_files::Save(BundleRoot(), fileName, channel_.Bytes());
}

void HotUpdateTool::removeLoadFile(const std::string& fileName) {
  bundle_files::Remove(BundleRoot(), fileName);
}

bool HotUpdateTool::isExistFile(const std::string& fileName) const {
  return bundle_files::Exists(BundleRoot(), fileName);
}

std::vector<std::string> HotUpdateTool::loadTxtFile(const std::string& fileName) const {
  return bundle_files::LoadTxt(BundleRoot(), fileName);
}

// The scripts name the file by its path; like every name a script gives, it must stay inside the
// client's own folders: a relative path is a name in the bundle root, an absolute one must lie inside
// the persistent or the packaged data folder (links followed).
std::vector<std::string> HotUpdateTool::readFile(const std::string& path) const {
  const std::filesystem::path given(path);
  if (given.is_relative()) {
    auto inRoot = engine::ConfinedPath(BundleRoot(), path, "hot update: readFile");
    return inRoot ? bundle_files::ReadLines(*inRoot) : std::vector<std::string>{};
  }
  if (engine::Engine::HasCurrent()) {
    const auto& application = engine::Engine::Current().Application();
    for (const std::string& folder : {application.PersistentDataPath(), application.PackagedDataPath()}) {
      if (folder.empty()) continue;
      std::error_code ec;
      const std::filesystem::path root = std::filesystem::absolute(folder, ec).lexically_normal();
      const std::filesystem::path relative = given.lexically_normal().lexically_relative(root);
      if (ec || relative.empty() || *relative.begin() == "..") continue;
      std::string error;
      if (auto confined = engine::ConfinePath(root, relative.generic_string(), error))
        return bundle_files::ReadLines(*confined);
    }
  }
  engine::log::Error("hot update: readFile: {} refused: it is not inside the client's data folders", path);
  return {};
}

void HotUpdateTool::deleteTxtFile(const std::string& fileName) {
  bundle_files::DeleteTxt(BundleRoot(), fileName);
}

bool HotUpdateTool::writeVersions(const std::string& fileName, const VersionTable& lineString) {
  return bundle_files::WriteVersions(BundleRoot(), fileName, lineString);
}

}  // namespace hotupdate
