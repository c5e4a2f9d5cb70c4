// Record texts (the lines of a record bundle's entries) and the date forms the time helpers read.
#include "hotupdate/calculate_tools.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  const std::string_view text = fuzz::Text(data, size);
  (void)hotupdate::CalculateTools::ParseRecord(text, "fuzz");
  (void)hotupdate::CalculateTools::SplitLines(text);
  if (size < 64) (void)hotupdate::CalculateTools::ConvertToTicks(text);
  return 0;
}
