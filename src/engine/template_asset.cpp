#include "engine/template_asset.h"

#include "engine/log.h"

namespace engine {

std::shared_ptr<TemplateAsset> TemplateAsset::Parse(std::string name, std::string_view text) {
  nlohmann::json tree = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (tree.is_discarded() || !tree.is_object()) {
    log::Error("template {}: not a JSON object", name);
    return nullptr;
  }
  return Create(std::move(name), std::move(tree));
}

}  // namespace engine
