/*
 * Keeps one device identifier for the whole process, chooses a substitute while none is set, and
 * parses two kinds of text, with unusable input giving 0 or no parts instead of an error.
 */
#include "net/u3d_util.h"

#include <cctype>
#include <charconv>

#include "engine/application.h"
#include "engine/engine.h"

namespace net {

std::string U3DUtil::deviceID_;

namespace {

// True on the platforms whose bundle folder is "Windows" or "OSX".
bool IsDesktopPlatform() {
  // Without a current engine the platform is unknown and counts as not desktop, so GetDeviceID
  // goes on to the engine's identifier.
  if (!engine::Engine::HasCurrent()) return false;
  switch (engine::Engine::Current().Application().Platform()) {
    case engine::PlatformKind::WindowsPlayer:
    case engine::PlatformKind::WindowsEditor:
    case engine::PlatformKind::OSXPlayer:
    case engine::PlatformKind::OSXEditor:
      return true;
    default:
      return false;
  }
}

}  // namespace

void U3DUtil::SetDeviceID(std::string deviceID) {
  deviceID_ = std::move(deviceID);
}

std::string U3DUtil::GetDeviceID() {
  // Setting an empty identifier therefore brings the fallback back.
  if (!deviceID_.empty()) return deviceID_;
  if (IsDesktopPlatform()) return std::string(kDesktopDeviceID);
  return engine::DeviceUniqueIdentifier();
}

std::int32_t U3DUtil::SafeConvertToInt32(std::string_view str) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!str.empty() && blank(str.front()))
    str.remove_prefix(1);
  while (!str.empty() && blank(str.back()))
    str.remove_suffix(1);
  // A leading plus sign is a valid decimal sign too.
  if (!str.empty() && str.front() == '+') str.remove_prefix(1);
  if (str.empty() || str.front() == '+') return 0;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(str.data(), str.data() + str.size(), value);
  // The number must take up the whole text: "12a" gives 0, and so does "2147483648", one past the
  // largest value.
  if (ec != std::errc{} || end != str.data() + str.size()) return 0;
  return value;
}

std::vector<std::string> U3DUtil::TransStringToPathArr(std::string_view pathStr) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The bound includes the size itself, so a trailing bar leads to one last pass that finds an
  // empty part: "a||b|" gives "a" and "b".
  while (start <= pathStr.size()) {
    const std::size_t bar = pathStr.find('|', start);
    const std::size_t end = bar == std::string_view::npos ? pathStr.size() : bar;
    if (end > start) parts.emplace_back(pathStr.substr(start, end - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return parts;
}

}  // namespace net
