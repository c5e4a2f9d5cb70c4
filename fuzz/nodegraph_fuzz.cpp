// A saved node-graph canvas: converted into a scratch folder, or refused with the converter's error.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gameplay/nodegraph/xml_parse.h"
#include "support.h"

namespace {

// In memory where the machine has it: every conversion syncs its output file, which a disk makes slow.
const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    const char* dir = std::getenv("TMPDIR");
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm"
                                       : dir && *dir                                    ? dir
                                                                                        : "/tmp";
    std::filesystem::path path = base / ("client-nodegraph-fuzz-" + std::to_string(getpid()));
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  // Made and removed for each input, so that nothing stays behind whichever way the fuzzer exits.
  std::error_code error;
  std::filesystem::create_directories(ScratchFolder() / "out", error);
  const std::filesystem::path canvas = ScratchFolder() / "canvas.xml";
  std::FILE* file = std::fopen(canvas.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  try {
    gameplay::nodegraph::XmlParse parse(ScratchFolder() / "out");
    parse.ParseXmlConf(canvas.string());
  } catch (const gameplay::nodegraph::NodeGraphError&) {
  }
  std::filesystem::remove_all(ScratchFolder(), error);
  return 0;
}
