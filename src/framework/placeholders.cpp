/*
 * Logs a warning that names the placeholder component which has just woken.
 */
#include "framework/placeholders.h"

#include "engine/log.h"

namespace framework::placeholder {

void LogStandIn(std::string_view typeName) {
  engine::log::Warning("{} is a placeholder: not built yet", typeName);
}

}  // namespace framework::placeholder
