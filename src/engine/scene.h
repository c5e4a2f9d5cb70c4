#pragma once
// Scene files and templates: JSON object trees built through the component registry (docs/formats.md,
// "Scene and template files").
//
// A tree is built whole before anything wakes: objects in file order with their transforms, then their
// components, then every field value (so references may point forwards); only then do Awake and OnEnable
// run, in hierarchy order, for what is active. References to objects are paths; references to text
// assets are names, looked up through SceneLoadOptions.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"
#include "engine/registry.h"

namespace engine {

// Finds a text asset by the name a file uses; nullptr when it has none of that name.
using TextAssetLookup = std::function<TextAssetRef(std::string_view name)>;

struct SceneLoadOptions {
  // Asked first for every text asset name. Then the asset table (Assets::Find<TextAsset>), then the
  // files "<name>" and "<name>.txt" inside `assetFolder` (for LoadScene: the scene file's folder when
  // left empty). Names that leave the folder are refused.
  TextAssetLookup textAssets;
  std::string assetFolder;
};

// Builds every object of the scene document as new roots, in order, and wakes them. Returns the roots
// built; empty, with an error log, when the file cannot be read or is not a scene document. Entries that
// are wrong in themselves (an unknown component type, a value of the wrong shape) are logged and skipped.
std::vector<GameObject*> LoadScene(const std::string& path, SceneLoadOptions options = {});
std::vector<GameObject*> LoadSceneJson(const nlohmann::json& scene, const SceneLoadOptions& options = {});
std::vector<GameObject*> LoadSceneText(std::string_view text, const SceneLoadOptions& options = {});

// Builds a template (a document holding one object, or that object alone) under `parent`, or as a root.
// The copy is named like its root with "(Clone)" appended. nullptr, with an error log, when `tree` holds
// no object.
GameObject* InstantiateTemplate(const nlohmann::json& tree, GameObject* parent = nullptr,
                                const SceneLoadOptions& options = {});

// The tree under `root` as a template document. References inside the tree are written as paths from
// its root (its name first), others as paths from the scene's roots; paths name the first child of a
// name, so siblings that share a name cannot be told apart.
nlohmann::json SerializeTemplate(const GameObject& root);

}  // namespace engine
