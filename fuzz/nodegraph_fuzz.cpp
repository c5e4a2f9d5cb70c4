// A saved node-graph canvas: converted into a scratch folder, or refused with the converter's error.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gameplay/nodegraph/xml_parse.h"
#include "support.h"

namespace {

const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    const char* dir = std::getenv("TMPDIR");
    std::filesystem::path path = std::filesystem::path(dir && *dir ? dir : "/tmp") /
                                 ("client-nodegraph-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path / "out");
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  const std::filesystem::path canvas = ScratchFolder() / "canvas.xml";
  std::FILE* file = std::fopen(canvas.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  try {
    gameplay::nodegraph::XmlParse parse(ScratchFolder() / "out");
    std::filesystem::remove(parse.ParseXmlConf(canvas.string()));
  } catch (const gameplay::nodegraph::NodeGraphError&) {
  }
  return 0;
}
