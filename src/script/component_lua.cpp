/*
 * Exposes the component base class to scripts and holds the by-name lookup shared with the game
 * object binding. The lookup asks the object first, then the component registry and the exposed
 * classes; a name unknown to all of them is logged once and still answers nullptr.
 */
#include <set>
#include <string>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/registry.h"
#include "engine/run_faults.h"
#include "script/class.h"
#include "script/class_info.h"
#include "script/engine_bindings.h"
#include "script/native.h"

namespace script {

engine::Component* ScriptGetComponent(const engine::GameObject& object, std::string_view typeName) {
  if (engine::Component* found = object.GetComponent(typeName)) return found;
  // A registered component type, or a class exposed to scripts under that name, is no mistake.
  if (engine::ComponentRegistry::Instance().Find(typeName) ||
      detail::ClassRegistry::Instance().FindByName(typeName))
    return nullptr;
  // Remembers names for the life of the process, so a script asking every frame logs one warning;
  // std::less<> lets a string_view be looked up without building a string.
  static std::set<std::string, std::less<>> warned;  // main thread only
  if (warned.count(typeName)) return nullptr;
  warned.emplace(typeName);
  const std::string place = detail::CallerPlace();
  // Without a known script place the prefix is left out, so the message doesn't open with a bare
  // colon.
  engine::ReportFault(engine::FaultKind::UnknownType, engine::LogLevel::Warning,
                      "{}GetComponent('{}'): no component type has this name",
                      place.empty() ? "" : place + ": ", typeName);
  return nullptr;
}

void BindComponent() {
  Class<engine::Component>("Component")
      .Base<engine::Object>()
      .Property("gameObject", &engine::Component::GetGameObject)
      .Property("name", [](const engine::Component& self) { return self.GetGameObject()->Name(); })
      .Property("typeName", [](const engine::Component& self) { return std::string(self.TypeName()); })
      .Property("enabled", &engine::Component::Enabled, &engine::Component::SetEnabled)
      .Property("isActiveAndEnabled", &engine::Component::IsActiveAndEnabled)
      .Method("GetComponent", [](const engine::Component& self, std::string_view typeName) {
        return ScriptGetComponent(*self.GetGameObject(), typeName);
      });
}

}  // namespace script
