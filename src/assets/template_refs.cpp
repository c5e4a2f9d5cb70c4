#include "assets/template_refs.h"

#include <nlohmann/json.hpp>
#include <set>

namespace assets {

namespace {

void Walk(const nlohmann::json& node, std::vector<std::string>& names, std::set<std::string>& seen) {
  if (node.is_object()) {
    // An asset reference is an object {"asset": "<name>"} in a field value.
    if (node.size() == 1 && node.contains("asset") && node["asset"].is_string()) {
      const auto& name = node["asset"].get_ref<const std::string&>();
      if (seen.insert(name).second) names.push_back(name);
      return;
    }
    for (const auto& [key, value] : node.items())
      Walk(value, names, seen);
  } else if (node.is_array()) {
    for (const auto& value : node)
      Walk(value, names, seen);
  }
}

}  // namespace

std::vector<std::string> CollectTemplateReferences(const nlohmann::json& tree) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  Walk(tree, names, seen);
  return names;
}

}  // namespace assets
