/*
 * Parses a bounded JSON text into an object, then copies single keys into typed fields.
 * ParseObject logs each refusal and returns none; the readers skip silently whatever does not fit,
 * so a caller's defaults survive.
 */
#include "framework/json_record.h"

#include <limits>

#include "engine/json_read.h"
#include "engine/log.h"

namespace framework::json_record {

std::optional<nlohmann::json> ParseObject(std::string_view json, std::string_view what,
                                          std::size_t maxBytes) {
  if (json.size() > maxBytes) {
    engine::log::Warning("{} too long: {} bytes", what, json.size());
    return std::nullopt;
  }
  // A flat record of values: anything nested is not one, and is refused before it is built.
  std::string problem;
  auto parsed = engine::ParseJson(json, {.maxBytes = maxBytes, .maxDepth = 8}, problem);
  // Text that is not JSON falls through to the next check and shares its warning.
  if (!parsed && problem != engine::kNotJson) {
    engine::log::Warning("{} refused: {}", what, problem);
    return std::nullopt;
  }
  if (!parsed || !parsed->is_object()) {
    engine::log::Warning("{} is not a JSON object", what);
    return std::nullopt;
  }
  return parsed;
}

void ReadText(const nlohmann::json& doc, const char* key, std::string& field) {
  auto it = doc.find(key);
  // Without the is_string test, get would throw on a number or null.
  if (it != doc.end() && it->is_string()) field = it->get<std::string>();
}

void ReadInt32(const nlohmann::json& doc, const char* key, std::int32_t& field) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_number_integer()) return;
  // Unsigned values are compared as 64-bit unsigned: read as signed, 18446744073709551615 would
  // become -1 and pass the range test below.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      field = static_cast<std::int32_t>(value);
    return;
  }
  // Here -2147483648 is stored, while -2147483649 leaves the field alone.
  const auto value = it->get<std::int64_t>();
  if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
    field = static_cast<std::int32_t>(value);
}

}  // namespace framework::json_record
