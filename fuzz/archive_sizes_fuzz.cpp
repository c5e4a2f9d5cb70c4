// The sizes file of a bundle root (Versions.txt.sizes) as a content server sends it: every name it
// keeps is found again with a size within an archive's bound, and the text the packer would write for
// those entries reads back to the same table.
#include "engine/web_request.h"
#include "hotupdate/archive_sizes.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  auto text = std::make_shared<const std::string>(fuzz::Text(data, size));
  hotupdate::ArchiveSizes sizes(text);
  if (sizes.Size() > text->size()) __builtin_trap();
  std::vector<hotupdate::ArchiveSize> kept;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const std::size_t mark = line.rfind('#');
    const std::size_t first = mark == std::string_view::npos || mark == 0 ? mark : line.rfind('#', mark - 1);
    if (first == std::string_view::npos || first == 0) continue;
    const std::string_view name = line.substr(0, first);
    if (auto bytes = sizes.BytesOf(name, "any version")) {
      if (*bytes > engine::WebRequest::kDefaultMaxBodyBytes) __builtin_trap();
      kept.push_back({std::string(name), *bytes, std::string(64, 'a')});
    }
  }
  hotupdate::ArchiveSizes again(std::make_shared<const std::string>(hotupdate::WriteArchiveSizes(kept)));
  for (const auto& archive : kept)
    if (!again.BytesOf(archive.name, "any version")) __builtin_trap();
  return 0;
}
