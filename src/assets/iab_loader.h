#pragma once
// One archive load (IABLoader) and the reader of an opened archive (IABResLoader).

#include <memory>
#include <string>
#include <string_view>

#include "assets/iab_types.h"
#include "engine/archive.h"
#include "engine/routine.h"

namespace assets {

class IABResLoader {
 public:
  explicit IABResLoader(std::shared_ptr<engine::Archive> archive);

  // The asset, or none after listing every asset name and logging "res not contain:" with the name.
  AssetPtr LoadResource(std::string_view resName);
  // The asset with all its sub-assets, or none after logging "res not contain".
  AssetList LoadResources(std::string_view resName);
  // Unloads the archive; objects already read from it stay.
  void Dispose();
  // One line "ABResource contain asset name:" + name per asset.
  void DebugAllRes();

  std::shared_ptr<engine::Archive> ABResource;
};

class IABLoader {
 public:
  IABLoader(LoaderProgress progress, LoadFinish finish);

  void SetBundleName(std::string bundle) { bundleName = std::move(bundle); }
  void SetSceneName(std::string scene) { sceneName = std::move(scene); }
  void SetBundlePath(std::string path) { commonBundlePath = std::move(path); }

  // The frame routine that opens the archive: progress each frame, the finish call and a progress of 1
  // on the completing frame. A failed open logs and completes the same way without a reader. The loader
  // must outlive the routine.
  engine::Routine CommonLoad();

  AssetPtr GetSingleResource(std::string_view name);
  AssetList GetMutiResources(std::string_view name);
  // Drops the reader (unloading the archive). A load still running ends without reader or callbacks.
  void Dispose();
  void DebuggerLoader();
  bool HasReader() const { return abResLoader != nullptr; }

  std::string sceneName;
  std::string bundleName;
  std::string commonBundlePath;
  float commonResLoaderProcess = 0;
  LoadFinish loadFinish;
  LoaderProgress loadProgress;
  std::unique_ptr<IABResLoader> abResLoader;

 private:
  bool disposed_ = false;
};

}  // namespace assets
