/*
 * Opens one archive over several frames, then answers asset reads from it. CommonLoad polls the
 * asynchronous open and, once it completes, wraps the archive in a reader to which the get methods
 * pass their requests; until then they return nothing. Dispose drops that reader and sets a flag
 * that the routine checks on every pass.
 */
#include "assets/iab_loader.h"

#include "engine/log.h"
#include "engine/run_faults.h"

namespace assets {

IABResLoader::IABResLoader(std::shared_ptr<engine::Archive> archive) : ABResource(std::move(archive)) {}

AssetPtr IABResLoader::LoadResource(std::string_view resName) {
  if (ABResource && ABResource->Contains(resName)) return ABResource->LoadAsset(resName);
  DebugAllRes();
  engine::log::Warning("res not contain:{}", resName);
  return nullptr;
}

AssetList IABResLoader::LoadResources(std::string_view resName) {
  if (ABResource && ABResource->Contains(resName)) return ABResource->LoadAssetWithSubAssets(resName);
  engine::log::Warning("res not contain");
  return {};
}

void IABResLoader::Dispose() {
  if (!ABResource) return;
  // Passing false keeps the objects already read alive; the reset then makes a second Dispose do
  // nothing and later reads count as misses.
  ABResource->Unload(false);
  ABResource.reset();
}

void IABResLoader::DebugAllRes() {
  if (!ABResource) return;
  for (const auto& name : ABResource->GetAllAssetNames())
    engine::log::Info("ABResource contain asset name:{}", name);
}

IABLoader::IABLoader(LoaderProgress progress, LoadFinish finish)
    : loadFinish(std::move(finish)), loadProgress(std::move(progress)) {}

engine::Routine IABLoader::CommonLoad() {
  if (disposed_) co_return;
  auto operation = engine::Archive::LoadFromFileAsync(commonBundlePath);
  if (!operation->AllowSceneActivation()) engine::log::Info("allow scene activation false");
  for (;;) {
    // A record released while its archive loads is no longer reachable; its result is dropped.
    if (disposed_) co_return;
    commonResLoaderProcess = operation->Progress();
    if (commonResLoaderProcess >= 1.0f) {
      if (auto archive = operation->GetArchive()) {
        abResLoader = std::make_unique<IABResLoader>(std::move(archive));
      } else {
        // Counted as a finished load without a reader, so that every request for it gets an empty answer
        // instead of waiting for an archive that never comes.
        engine::ReportFault(engine::FaultKind::AssetRequest, engine::LogLevel::Error,
                            "bundle {} failed to open: {}: {}", bundleName, commonBundlePath,
                            operation->Error());
      }
      // Called after the reader is in place, so the callback can already read from the archive.
      if (loadFinish) loadFinish(bundleName);
    }
    // A callback that returns true ends the routine at once: at progress 0.4 that means no reader
    // and no finish call.
    if (loadProgress && loadProgress(sceneName, bundleName, commonResLoaderProcess)) co_return;
    co_await engine::NextFrame{};
    // Tests the value stored before the wait, so a completed load ends here one frame later and
    // cannot reach the finish call twice.
    if (commonResLoaderProcess >= 1.0f) co_return;
  }
}

AssetPtr IABLoader::GetSingleResource(std::string_view name) {
  return abResLoader ? abResLoader->LoadResource(name) : nullptr;
}

AssetList IABLoader::GetMutiResources(std::string_view name) {
  return abResLoader ? abResLoader->LoadResources(name) : AssetList{};
}

void IABLoader::Dispose() {
  // Set before the reader check, because a load still running has no reader yet and must still be
  // stopped.
  disposed_ = true;
  if (!abResLoader) return;
  abResLoader->Dispose();
  abResLoader.reset();
}

void IABLoader::DebuggerLoader() {
  if (abResLoader) abResLoader->DebugAllRes();
}

}  // namespace assets
