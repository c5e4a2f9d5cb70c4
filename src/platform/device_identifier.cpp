/*
 * Reports no identifier by an empty optional, not an empty string.
 */
#include "platform/device_identifier.h"

namespace platform {

std::optional<std::string> SystemDeviceIdentifier() {
  return std::nullopt;
}

}  // namespace platform
