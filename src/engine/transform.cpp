#include "engine/transform.h"

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/game_object.h"

namespace engine {

namespace {

const Transform* ParentOf(const Transform& t) {
  GameObject* parent = t.Owner().Parent();
  return parent ? &parent->GetTransform() : nullptr;
}

glm::mat4 LocalMatrix(const Transform& t) {
  return glm::translate(glm::mat4(1.0f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
         glm::scale(glm::mat4(1.0f), t.LocalScale());
}

// Visits `top` and its ancestors from the root down, without recursion: world values compose from the
// root down, in the order (and so with the rounding) of a walk up the chain that multiplies on return.
// Scene chains are shallow; a deep one costs one allocation.
template <class Visit>
void FromRootDown(const Transform* top, Visit visit) {
  constexpr std::size_t kInline = 32;
  std::array<const Transform*, kInline> shallow;
  std::vector<const Transform*> deep;
  std::size_t count = 0;
  for (const Transform* t = top; t; t = ParentOf(*t), ++count) {
    if (count < kInline) {
      shallow[count] = t;
      continue;
    }
    if (deep.empty()) deep.assign(shallow.begin(), shallow.end());
    deep.push_back(t);
  }
  const Transform* const* chain = count <= kInline ? shallow.data() : deep.data();
  for (std::size_t i = count; i-- > 0;)
    visit(*chain[i]);
}

glm::mat4 ChainToWorld(const Transform* top) {
  glm::mat4 world(1.0f);
  bool first = true;
  FromRootDown(top, [&](const Transform& t) {
    world = first ? LocalMatrix(t) : world * LocalMatrix(t);
    first = false;
  });
  return world;
}

glm::quat ChainRotation(const Transform* top) {
  glm::quat world(1.0f, 0.0f, 0.0f, 0.0f);
  bool first = true;
  FromRootDown(top, [&](const Transform& t) {
    world = first ? t.LocalRotation() : world * t.LocalRotation();
    first = false;
  });
  return world;
}

}  // namespace

glm::mat4 Transform::LocalToWorld() const {
  return ChainToWorld(this);
}

glm::vec3 Transform::Position() const {
  const Transform* parent = ParentOf(*this);
  if (!parent) return localPosition_;
  return glm::vec3(ChainToWorld(parent) * glm::vec4(localPosition_, 1.0f));
}

void Transform::SetPosition(glm::vec3 world) {
  const Transform* parent = ParentOf(*this);
  if (!parent) {
    localPosition_ = world;
    return;
  }
  localPosition_ = glm::vec3(glm::inverse(ChainToWorld(parent)) * glm::vec4(world, 1.0f));
}

glm::quat Transform::Rotation() const {
  return ChainRotation(this);
}

void Transform::SetRotation(glm::quat world) {
  const Transform* parent = ParentOf(*this);
  localRotation_ = parent ? glm::inverse(ChainRotation(parent)) * world : world;
}

glm::vec3 Transform::LossyScale() const {
  // Exact without rotated, non-uniformly scaled parents; the lossy name says as much.
  glm::vec3 scale(1.0f);
  bool first = true;
  FromRootDown(this, [&](const Transform& t) {
    scale = first ? t.LocalScale() : scale * t.LocalScale();
    first = false;
  });
  return scale;
}

}  // namespace engine
