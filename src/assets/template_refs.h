#pragma once
// The text asset names a template refers to, so that the packer can make the archive holding such an
// asset a dependency of the template's archive.
//
// A reference is only recognisable by the type of the field holding it, so every component of the tree
// is read through the component registry into a detached instance with a reader that notes each text
// asset name it is asked for. The component types must be registered first.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace assets {

// Every text asset name the template (or scene) document refers to, once each, in the order first met.
// Nothing, with `error` set, when a component type is not registered.
std::optional<std::vector<std::string>> CollectTemplateReferences(const nlohmann::json& tree,
                                                                  std::string& error);

}  // namespace assets
