#pragma once
// What the registry's field readers ask while a tree is read or written: references to objects and to
// text assets. Scene files and templates use paths and names (scene.h); copies of live objects use
// positions inside the copied tree, so a reference inside it points into the copy.

#include <nlohmann/json.hpp>

#include "engine/registry.h"

namespace engine {

class GameObject;

class SceneReader {
 public:
  virtual ~SceneReader() = default;
  // The object a reference value names, or nullptr for null. Throws std::runtime_error when the value
  // names nothing (the field keeps its value and a warning is logged).
  virtual GameObject* ResolveObject(const nlohmann::json& value) = 0;
  // The text asset a value names (a name in files), or nullptr for null; throws std::runtime_error when
  // there is none.
  virtual TextAssetRef ResolveText(const nlohmann::json& value) = 0;
};

class SceneWriter {
 public:
  virtual ~SceneWriter() = default;
  // The reference value of `object` (null for nullptr).
  virtual nlohmann::json ObjectRef(const GameObject* object) = 0;
  // The name of `asset`, or null.
  virtual nlohmann::json TextName(const TextAssetRef& asset) = 0;
};

}  // namespace engine
