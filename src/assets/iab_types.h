#pragma once
// What the bundle machinery passes around: loaded objects and the three callback types.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"

namespace assets {

// An engine object read from an archive; may be empty (a remembered miss, an unanswered read).
using AssetPtr = std::shared_ptr<engine::Asset>;
// The objects of one multi-object read (the asset and its sub-assets); empty stands for none.
using AssetList = std::vector<AssetPtr>;

// Called once per frame while an archive loads and once more when it completes; true ends the load.
using LoaderProgress =
    std::function<bool(const std::string& sceneName, const std::string& bundleName, float progress)>;
// Called once when the archive is open.
using LoadFinish = std::function<void(const std::string& bundleName)>;
// Asks the owner of a newly registered relation record to start its loading routine.
using LoadAssetBundleCallBack =
    std::function<void(const std::string& sceneName, const std::string& bundleName)>;

}  // namespace assets
