/*
 * Exposes engine components to scripts, answering some members from the component itself and
 * others from its game object.
 */
#include "engine/component.h"
#include "engine/game_object.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindComponent() {
  // Only enabled is given a setter; assigning to another property listed here raises a Lua error.
  Class<engine::Component>("Component")
      .Base<engine::Object>()
      .Property("gameObject", &engine::Component::GetGameObject)
      .Property("name", [](const engine::Component& self) { return self.GetGameObject()->Name(); })
      .Property("typeName", [](const engine::Component& self) { return std::string(self.TypeName()); })
      .Property("enabled", &engine::Component::Enabled, &engine::Component::SetEnabled)
      .Property("isActiveAndEnabled", &engine::Component::IsActiveAndEnabled)
      .Method("GetComponent", [](const engine::Component& self, std::string_view typeName) {
        // The owning game object does the lookup, so one component can reach its siblings.
        return self.GetGameObject()->GetComponent(typeName);
      });
}

}  // namespace script
