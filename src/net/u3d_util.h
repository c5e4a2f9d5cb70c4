#pragma once
// The device identifier that the account and version requests send, and two small conversions used by
// other tools. Class-wide only; main thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace net {

class U3DUtil {
 public:
  U3DUtil() = delete;

  // Sent instead of the device's own identifier on desktop builds (platform folder "Windows" or "OSX").
  static constexpr std::string_view kDesktopDeviceID = "test112";

  static void SetDeviceID(std::string deviceID);
  // The identifier set by the log-in path; when none, the desktop test value or the device's own.
  static std::string GetDeviceID();
  // Surrounding white space removed, then a decimal 32-bit integer; 0 when it does not parse or fit.
  static std::int32_t SafeConvertToInt32(std::string_view str);
  // The non-empty parts between "|" characters, in order.
  static std::vector<std::string> TransStringToPathArr(std::string_view pathStr);

 private:
  static std::string deviceID_;
};

}  // namespace net
