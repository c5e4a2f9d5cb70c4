/*
 * Lets scripts write to the engine log at three levels.
 */
#include "engine/log.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindDebug() {
  // The empty DebugApi only supplies a distinct C++ type for the registry to key on.
  Class<DebugApi>("Debug")
      .Static("Log", [](std::string_view text) { engine::log::Info(text); })
      .Static("LogWarning", [](std::string_view text) { engine::log::Warning(text); })
      .Static("LogError", [](std::string_view text) { engine::log::Error(text); });
}

}  // namespace script
