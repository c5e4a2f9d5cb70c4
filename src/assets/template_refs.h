#pragma once
// The asset names a template refers to, so that the packer can make the archive holding such an asset
// a dependency of the template's archive.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace assets {

// Every asset name the template tree refers to, once each, in the order first met.
std::vector<std::string> CollectTemplateReferences(const nlohmann::json& tree);

}  // namespace assets
