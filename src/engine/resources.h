#pragma once
// Built-in resources: templates packaged with the program. A template named "Prefab/VersionError" is the
// file "Resources/Prefab/VersionError.json" under the packaged data folder, or one the program added
// with AddTemplate (found first). Text assets its components name are looked up as for scene files,
// with the template's own folder as the asset folder. Main thread.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/game_object.h"
#include "engine/template_asset.h"

namespace engine {

class Resources {
 public:
  static constexpr std::string_view kFolder = "Resources";

  // Makes `tree` the built-in template `name`, ahead of any file of that name.
  static void AddTemplate(std::string name, nlohmann::json tree);
  // The template, loaded once and kept; nullptr with an error log when there is none or it is not JSON.
  static std::shared_ptr<TemplateAsset> LoadTemplate(std::string_view name);
  // A copy of the template under `parent` (a scene root for nullptr), woken once built; nullptr when
  // the template cannot be loaded.
  static GameObject* Instantiate(std::string_view name, GameObject* parent = nullptr);
  // Forgets every loaded and added template (tests, a change of the packaged data folder).
  static void Clear();
};

}  // namespace engine
