// DeviceUniqueIdentifier (declared in application.h): the system's own where it has one
// (platform/device_identifier.h), else made once per data folder and kept there.

#include "platform/device_identifier.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/file_io.h"
#include "engine/log.h"

namespace engine {
namespace {

constexpr const char* kFileName = "device_id";
constexpr std::size_t kLength = 32;  // 128 bits in hex

bool IsIdentifier(const std::string& text) {
  return text.size() == kLength && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string MakeIdentifier() {
  std::random_device random;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  while (id.size() < kLength) {
    std::uint32_t bits = random();
    for (int i = 0; i < 8 && id.size() < kLength; ++i, bits >>= 4)
      id.push_back(kDigits[bits & 0xF]);
  }
  return id;
}

std::string ReadIdentifier(const std::filesystem::path& path) {
  std::string error;
  // A valid file holds exactly the identifier, maybe with a line end; anything else is damaged.
  std::string text = ReadFileBounded(path, kLength + 2, error).value_or(std::string());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

}  // namespace

std::string DeviceUniqueIdentifier() {
  static const std::optional<std::string> system = platform::SystemDeviceIdentifier();
  if (system && !system->empty()) return *system;
  static std::mutex mutex;                          // guards known
  static std::map<std::string, std::string> known;  // data folder -> identifier, read once per run
  std::string folder =
      Engine::HasCurrent() ? Engine::Current().Application().PersistentDataPath() : std::string();
  std::lock_guard lock(mutex);
  if (auto found = known.find(folder); found != known.end()) return found->second;
  std::string id;
  if (folder.empty()) {
    log::Warning("device identifier: no persistent data folder set; this run's identifier is not kept");
    id = MakeIdentifier();
  } else {
    std::filesystem::path path = std::filesystem::path(folder) / kFileName;
    id = ReadIdentifier(path);
    if (!IsIdentifier(id)) {
      std::error_code error;
      if (std::filesystem::exists(path, error))
        log::Warning("device identifier: {} is damaged; making a new one", path.string());
      id = MakeIdentifier();
      WriteFileAtomically(path, id);
    }
  }
  known[folder] = id;
  return id;
}

}  // namespace engine
