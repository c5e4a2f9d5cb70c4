/*
 * Builds progress texts by formatting both numbers and joining them to the caller's text with
 * underscores.
 */
#include "hotupdate/progress_text.h"

#include <cctype>
#include <cstdio>

namespace hotupdate {

std::string FormatProgressNumber(float value) {
  // Ample: a long result such as -1.234567E-38 takes 13 characters.
  char text[32];
  std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
  return text;
}

std::string ProgressText(float downloaded, float total, std::string_view eventContent) {
  return FormatProgressNumber(downloaded) + "_" + FormatProgressNumber(total) + "_" +
         std::string(eventContent);
}

}  // namespace hotupdate
