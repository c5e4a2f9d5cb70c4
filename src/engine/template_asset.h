#pragma once
// A template: an object tree in the scene and template JSON format (docs/engine.md), held as parsed JSON.
// The scene code instantiates it; this type only carries it.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/asset.h"

namespace engine {

class TemplateAsset final : public Asset {
 public:
  static std::shared_ptr<TemplateAsset> Create(std::string name, nlohmann::json tree) {
    return std::shared_ptr<TemplateAsset>(new TemplateAsset(std::move(name), std::move(tree)));
  }
  // Parses JSON text; nullptr with an error log when it is not JSON or not an object.
  static std::shared_ptr<TemplateAsset> Parse(std::string name, std::string_view text);

  std::string_view TypeName() const override { return "TemplateAsset"; }

  const nlohmann::json& Tree() const { return tree_; }

 private:
  TemplateAsset(std::string name, nlohmann::json tree) : Asset(std::move(name)), tree_(std::move(tree)) {}
  nlohmann::json tree_;
};

}  // namespace engine
