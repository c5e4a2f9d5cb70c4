// The signature file of a bundle root (Versions.txt.sig) as a content server sends it: read strictly,
// and what reads is looked up again by each of its names.
#include "hotupdate/version_signature.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  std::string error;
  if (auto statement = hotupdate::ReadVersionStatement(fuzz::Text(data, size), error)) {
    for (const auto& file : statement->files)
      if (statement->Sha256Of(file.name) == nullptr) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  return 0;
}
