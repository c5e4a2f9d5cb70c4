/*
 * Turns profile JSON into a TapTapPropfile by walking a table of key and member-pointer pairs, so
 * one loop applies the same missing-key and type checks to each field.
 */
#include "lua/taptap_profile.h"

#include "engine/json_read.h"

namespace lua {

std::optional<TapTapPropfile> TapTapPropfile::FromJson(std::string_view json, std::string& error) {
  auto document = engine::ParseJson(json, {.maxBytes = kMaxJsonBytes, .maxDepth = 8}, error);
  if (!document) return std::nullopt;
  if (!document->is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  TapTapPropfile profile;
  for (auto [key, field] : {std::pair{"name", &TapTapPropfile::name},
                            {"avatar", &TapTapPropfile::avatar},
                            {"openid", &TapTapPropfile::openid},
                            {"unionid", &TapTapPropfile::unionid}}) {
    auto it = document->find(key);
    if (it == document->end()) continue;
    // A JSON null is present but not a string, so it is refused here rather than counted as
    // missing.
    if (!it->is_string()) {
      error = std::string(key) + " is not a text";
      return std::nullopt;
    }
    profile.*field = it->get<std::string>();
  }
  return profile;
}

}  // namespace lua
