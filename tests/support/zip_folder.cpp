#include "support/zip_folder.h"

#include <zip.h>

#include <system_error>

namespace testsupport {

bool ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& archive) {
  int code = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!zip) return false;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = std::filesystem::relative(it->path(), folder, ec).generic_string();
    zip_source_t* source = zip_source_file(zip, it->path().c_str(), 0, -1);
    if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      if (source) zip_source_free(source);
      zip_discard(zip);
      return false;
    }
  }
  return !ec && zip_close(zip) == 0;
}

}  // namespace testsupport
