/*
 * Writes the error line for a listener call that found its manager's Instance() null.
 */
#include "framework/component_bases.h"

#include "engine/log.h"

namespace framework::detail {

void LogNoManager(ManagerID id, const char* what, std::uint16_t msgID) {
  engine::log::Error("{} not ready, {} dropped, msgid == {}", ManagerIDName(id), what, msgID);
}

}  // namespace framework::detail
