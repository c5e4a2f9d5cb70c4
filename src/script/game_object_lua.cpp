#include "engine/game_object.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindGameObject() {
  using engine::GameObject;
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
      .Method("GetComponent",
              [](const GameObject& self, std::string_view typeName) { return ScriptGetComponent(self, typeName); })
      .Method("AddComponent",
              [](GameObject& self, std::string_view typeName) { return self.AddComponent(typeName); })
      .Property(
          "position", [](const GameObject& self) { return self.GetTransform().Position(); },
          [](GameObject& self, glm::vec3 position) { self.GetTransform().SetPosition(position); })
      .Property(
          "localPosition", [](const GameObject& self) { return self.GetTransform().LocalPosition(); },
          [](GameObject& self, glm::vec3 position) { self.GetTransform().SetLocalPosition(position); });
}

}  // namespace script
