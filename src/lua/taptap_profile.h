#pragma once
// The store profile as the SDK renders it in JSON: four texts, each from the key of its own name.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lua {

struct TapTapPropfile {
  std::string name;
  std::string avatar;
  std::string openid;
  std::string unionid;

  // A missing key leaves its field empty. None, with the reason in `error`, for a text that is no JSON
  // object (or beyond kMaxJsonBytes or eight levels deep) or a key whose value is not a text.
  static std::optional<TapTapPropfile> FromJson(std::string_view json, std::string& error);
  static constexpr std::size_t kMaxJsonBytes = 64 * 1024;
};

}  // namespace lua
