#pragma once
// The platform manifest's asset, as an archive decodes it (engine/archive.h): which archives a bundle
// root holds and what each depends on. Its text format is read by engine/archive_format.h.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/archive_format.h"
#include "engine/asset.h"

namespace engine {

// The "AssetBundleManifest" asset: every archive of a bundle root with the full list of archives it
// depends on, directly or indirectly, in a stable order.
class AssetBundleManifest final : public Asset {
 public:
  // nullptr with an error log when the text is not a manifest.
  static std::shared_ptr<AssetBundleManifest> Parse(std::string name, std::string_view text);

  std::string_view TypeName() const override { return "AssetBundleManifest"; }

  std::vector<std::string> GetAllAssetBundles() const;
  // Empty for an archive the manifest doesn't list.
  std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
  const BundleManifestData& Data() const { return data_; }

 private:
  AssetBundleManifest(std::string name, BundleManifestData data);
  BundleManifestData data_;
};

}  // namespace engine
