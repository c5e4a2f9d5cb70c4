#include "engine/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/game_object.h"

namespace engine {

namespace {

const Transform* ParentOf(const Transform& t) {
  GameObject* parent = t.Owner().Parent();
  return parent ? &parent->GetTransform() : nullptr;
}

}  // namespace

glm::mat4 Transform::LocalToWorld() const {
  glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(glm::mat4(1.0f), localScale_);
  const Transform* parent = ParentOf(*this);
  return parent ? parent->LocalToWorld() * local : local;
}

glm::vec3 Transform::Position() const {
  const Transform* parent = ParentOf(*this);
  if (!parent) return localPosition_;
  return glm::vec3(parent->LocalToWorld() * glm::vec4(localPosition_, 1.0f));
}

void Transform::SetPosition(glm::vec3 world) {
  const Transform* parent = ParentOf(*this);
  if (!parent) {
    localPosition_ = world;
    return;
  }
  localPosition_ = glm::vec3(glm::inverse(parent->LocalToWorld()) * glm::vec4(world, 1.0f));
}

glm::quat Transform::Rotation() const {
  const Transform* parent = ParentOf(*this);
  return parent ? parent->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(glm::quat world) {
  const Transform* parent = ParentOf(*this);
  localRotation_ = parent ? glm::inverse(parent->Rotation()) * world : world;
}

glm::vec3 Transform::LossyScale() const {
  // Exact without rotated, non-uniformly scaled parents; the lossy name says as much.
  const Transform* parent = ParentOf(*this);
  return parent ? parent->LossyScale() * localScale_ : localScale_;
}

}  // namespace engine
