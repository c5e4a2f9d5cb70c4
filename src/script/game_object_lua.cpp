/*
 * Exposes scene objects to scripts: their lookup and lifetime, hierarchy, components and
 * transform. The transform is no separate object here; its properties go through GetTransform() at
 * each access. Vectors are returned by value, so changing a field of a position that was read
 * moves nothing until the vector is assigned back. Rotations pass through the two helpers below.
 */
#include <glm/gtc/quaternion.hpp>

#include "engine/game_object.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

namespace {

// The middle angle comes from an arcsine and stays within -90..90, so angles need not read back as
// written: the rotation made from (0, 120, 0) reads as (180, 60, 180), up to the sign of each 180.
// It is the same rotation in other numbers.
glm::vec3 EulerDegrees(const glm::quat& rotation) {
  return glm::degrees(glm::eulerAngles(rotation));
}
// The quaternion constructor expects radians and gives a unit quaternion: (90, 0, 0) becomes w and
// x of about 0.707.
glm::quat FromEulerDegrees(const glm::vec3& degrees) {
  return glm::quat(glm::radians(degrees));
}

}  // namespace

void BindGameObject() {
  using engine::GameObject;
  // A property given one accessor has no setter: activeSelf changes through SetActive and parent
  // through SetParent. Destroy takes the base engine::Object, so it accepts components too.
  Class<GameObject>("GameObject")
      .Static("Find", [](std::string_view nameOrPath) { return GameObject::Find(nameOrPath); })
      .Static("Create", [](std::string name,
                           GameObject* parent) { return GameObject::Create(std::move(name), parent); })
      .Static("Destroy", [](engine::Object* object) { engine::Destroy(object); })
      .Static("Instantiate",
              [](GameObject& original, GameObject* parent) { return engine::Instantiate(original, parent); })
      .Property("name", &GameObject::Name,
                [](GameObject& self, std::string name) { self.SetName(std::move(name)); })
      .Property("path", &GameObject::Path)
      .Property("activeSelf", &GameObject::ActiveSelf)
      .Property("activeInHierarchy", &GameObject::ActiveInHierarchy)
      .Method("SetActive", &GameObject::SetActive)
      .Property("parent", &GameObject::Parent)
      .Method("SetParent", &GameObject::SetParent)
      .Property("childCount", &GameObject::ChildCount)
      .Method("GetChild", [](const GameObject& self, std::size_t index) { return self.Child(index); })
      .Method("FindChild", &GameObject::FindChild)
      .Method("GetComponent", [](const GameObject& self,
                                 std::string_view typeName) { return ScriptGetComponent(self, typeName); })
      .Method("AddComponent",
              [](GameObject& self, std::string_view typeName) { return self.AddComponent(typeName); })
      .Property(
          "position", [](const GameObject& self) { return self.GetTransform().Position(); },
          [](GameObject& self, glm::vec3 position) { self.GetTransform().SetPosition(position); })
      .Property(
          "localPosition", [](const GameObject& self) { return self.GetTransform().LocalPosition(); },
          [](GameObject& self, glm::vec3 position) { self.GetTransform().SetLocalPosition(position); })
      // Rotations cross as Euler angles in degrees (X, then Y, then Z), as screen scripts think of them.
      .Property(
          "localEulerAngles",
          [](const GameObject& self) { return EulerDegrees(self.GetTransform().LocalRotation()); },
          [](GameObject& self, glm::vec3 degrees) {
            self.GetTransform().SetLocalRotation(FromEulerDegrees(degrees));
          })
      .Property(
          "eulerAngles", [](const GameObject& self) { return EulerDegrees(self.GetTransform().Rotation()); },
          [](GameObject& self, glm::vec3 degrees) {
            // Must pair with the getter's Rotation(): mixing it with the local rotation would turn
            // an object under a rotated parent when its own value is assigned back.
            self.GetTransform().SetRotation(FromEulerDegrees(degrees));
          })
      .Property(
          "localScale", [](const GameObject& self) { return self.GetTransform().LocalScale(); },
          [](GameObject& self, glm::vec3 scale) { self.GetTransform().SetLocalScale(scale); })
      // The world scale, read only: under a rotated parent it is no exact scale, as in every engine.
      .Property("lossyScale", [](const GameObject& self) { return self.GetTransform().LossyScale(); });
}

}  // namespace script
