#pragma once
// The texts of the download progress events (15002): "<downloaded>_<total>_<caller's text>", each number
// a 32-bit float in the general format of up to 7 significant digits without trailing zero decimals
// (5 reads "5", 2.8 reads "2.8", 1e7 reads "1E+07").

#include <string>
#include <string_view>

namespace hotupdate {

std::string FormatProgressNumber(float value);
std::string ProgressText(float downloaded, float total, std::string_view eventContent);

}  // namespace hotupdate
