/*
 * Parses template text into a TemplateAsset, logging a refusal by ParseJson apart from text that
 * is not JSON.
 */
#include "engine/template_asset.h"

#include "engine/json_read.h"
#include "engine/log.h"

namespace engine {

std::shared_ptr<TemplateAsset> TemplateAsset::Parse(std::string name, std::string_view text) {
  std::string problem;
  auto tree = ParseJson(text, kSceneJsonLimits, problem);
  if (!tree && problem != kNotJson) {
    log::Error("template {}: refused: {}", name, problem);
    return nullptr;
  }
  // A missing tree here can only mean that the text was not JSON.
  if (!tree || !tree->is_object()) {
    log::Error("template {}: not a JSON object", name);
    return nullptr;
  }
  return Create(std::move(name), std::move(*tree));
}

}  // namespace engine
