#pragma once
// Position, rotation and scale of a GameObject, local to its parent; world values through the parent chain.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  glm::vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(glm::vec3 position) { localPosition_ = position; }
  glm::quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(glm::quat rotation) { localRotation_ = rotation; }
  glm::vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(glm::vec3 scale) { localScale_ = scale; }

  // World space, through every parent.
  glm::vec3 Position() const;
  void SetPosition(glm::vec3 world);
  glm::quat Rotation() const;
  void SetRotation(glm::quat world);
  glm::vec3 LossyScale() const;
  glm::mat4 LocalToWorld() const;

  GameObject& Owner() const { return *owner_; }

 private:
  GameObject* owner_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
};

}  // namespace engine
