#pragma once
// Writing a live tree as a scene document: SerializeTemplate (engine/scene.h) writes templates with the
// file writer, and Instantiate copies a tree by writing it with the copy writer and building what was
// written. Objects are written in hierarchy order; a child that is being destroyed is left out.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "engine/game_object.h"
#include "engine/registry.h"
#include "engine/scene_io.h"

namespace engine::detail {

// References as files write them: objects inside the tree by their path from its root (its name first),
// others by their path from the scene's roots; text assets by name.
class FileWriter : public SceneWriter {
 public:
  explicit FileWriter(const GameObject& root) : root_(root) {}
  nlohmann::json ObjectRef(const GameObject* object) override;
  nlohmann::json TextName(const TextAssetRef& asset) override;

 private:
  const GameObject& root_;
};

// A copy refers to objects inside the copied tree by their place in it, to others by handle, and keeps
// the very text assets of the original (Assets(), by the numbers written).
class CopyWriter : public SceneWriter {
 public:
  explicit CopyWriter(const GameObject& root);
  nlohmann::json ObjectRef(const GameObject* object) override;
  nlohmann::json TextName(const TextAssetRef& asset) override;
  const std::vector<TextAssetRef>& Assets() const { return assets_; }

 private:
  std::unordered_map<const GameObject*, std::size_t> index_;  // in hierarchy order, as a copy is built
  std::vector<TextAssetRef> assets_;
};

// The tree under `root` as one object node with its "children", at any depth.
nlohmann::json WriteTree(const GameObject& root, SceneWriter& writer);

}  // namespace engine::detail
