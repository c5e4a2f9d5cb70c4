// Whole archive files: opened, every asset listed, loaded with its sub-assets, unloaded.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/archive.h"
#include "engine/engine.h"
#include "support.h"

namespace {

// One scratch file per process, rewritten for each input.
const std::string& ScratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/client-archive-fuzz-" + std::to_string(getpid()) + ".ab";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  engine::Engine engine;
  if (auto archive = engine::Archive::LoadFromFile(ScratchPath())) {
    for (const std::string& name : archive->GetAllAssetNames())
      (void)archive->LoadAssetWithSubAssets(name);
    archive->Unload(true);
  }
  std::remove(ScratchPath().c_str());
  return 0;
}
