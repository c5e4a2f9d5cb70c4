#pragma once
// The one way the account service's flat JSON records (the version record and its server sets) are
// read: a bounded parse that must give an object, then one key at a time into a field of the same name.
// Absent keys and values of another type leave the field as it was, so a record the service grows
// later still reads.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace framework::json_record {

// The object, or none with a warning naming `what` ("game url record") when the text is longer than
// maxBytes, nests deeper than a flat record can, or is not a JSON object.
std::optional<nlohmann::json> ParseObject(std::string_view json, std::string_view what, std::size_t maxBytes);

void ReadText(const nlohmann::json& doc, const char* key, std::string& field);
// A number that is an integer within 32 bits; anything else leaves the field.
void ReadInt32(const nlohmann::json& doc, const char* key, std::int32_t& field);

}  // namespace framework::json_record
