// The path command's input: a text map, then query lines, split at the first NUL byte of the input.
// Maps are kept small so that one input is one quick search.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "gameplay/pathfinding/path_tool.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  const std::string_view text = fuzz::Text(data, size);
  const std::size_t split = text.find('\0');
  // Large maps are the benchmarks' business: a 4096-cell side makes one input take seconds.
  long width = 0, height = 0;
  const std::string head(text.substr(0, std::min<std::size_t>(text.find('\n'), 32)));
  if (std::sscanf(head.c_str(), "%ld %ld", &width, &height) == 2 && (width > 128 || height > 128)) return 0;
  std::istringstream map(std::string(text.substr(0, split)));
  std::istringstream queries(split == std::string_view::npos ? std::string() : std::string(text.substr(split + 1)));
  std::ostringstream out, err;
  gameplay::pathtool::PathToolOptions options;
  options.mapName = "fuzz";
  gameplay::pathtool::RunPathTool(map, queries, out, err, options);
  (void)gameplay::pathtool::ParsePathText(text);
  return 0;
}
