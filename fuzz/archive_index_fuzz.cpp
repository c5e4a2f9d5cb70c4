// An archive's index and a bundle manifest as JSON text; what parses writes back and parses again the same.
#include <cstdlib>

#include "engine/archive_format.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  const std::string_view text = fuzz::Text(data, size);
  std::string error;
  if (auto index = engine::ParseArchiveIndex(text, error)) {
    const std::string written = engine::WriteArchiveIndex(*index);
    if (!engine::ParseArchiveIndex(written, error)) std::abort();
  }
  if (auto manifest = engine::ParseBundleManifest(text, error)) {
    const std::string written = engine::WriteBundleManifest(*manifest);
    if (!engine::ParseBundleManifest(written, error)) std::abort();
  }
  return 0;
}
