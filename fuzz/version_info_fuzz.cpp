// The account service's version record read from JSON text, and its five server sets.
#include "framework/version_info.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  if (auto info = framework::VersionInfo::Parse(fuzz::Text(data, size))) {
    for (int i = 1; i <= framework::VersionInfo::kGameUrlCount; ++i)
      (void)info->GameUrlRecord(i);
  }
  return 0;
}
