#pragma once
// The device's own identifier, when the system gives one: on a phone Settings.Secure.ANDROID_ID (through
// JNI), stable for the app on that device. A desktop has none meant for apps, so here there is none, and
// the engine makes one of its own and keeps it in the data folder (engine/application.h).

#include <optional>
#include <string>

namespace platform {

std::optional<std::string> SystemDeviceIdentifier();

}  // namespace platform
