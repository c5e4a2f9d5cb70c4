#pragma once
// The one way the client parses JSON from outside input (scenes, templates, archive indexes, manifests,
// settings, pack descriptions, crypt requests, version replies). The JSON library itself bounds neither
// the nesting nor the size: a 16 KB text of nested lists costs it over a gigabyte to build. So both are
// checked before a single value is built: the text's size at once, its nesting by one pass over the
// characters, and only a text within both bounds is handed to the library. Header-only, so that modules
// which need nothing else of the engine (the login cryptography) use it too.
//
//   std::string error;
//   auto doc = engine::ParseJson(text, {.maxBytes = 1 << 20, .maxDepth = 8}, error);
//   if (!doc) log::Error("settings {}: {}", origin, error);

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct JsonLimits {
  std::size_t maxBytes = std::size_t{64} << 20;  // longest text taken
  int maxDepth = 64;                             // most lists and objects open at once
};

// Scene and template documents: objects nest (two levels each) at most 64 deep below a root, their
// components' field values a few levels more. A deeper object is skipped with its own error line, so the
// bound leaves room above that.
inline constexpr JsonLimits kSceneJsonLimits{.maxBytes = std::size_t{64} << 20, .maxDepth = 320};

// A text the parser refuses; callers that name the problem their own way ("Scene file X is not JSON")
// compare with it, and report the other errors (limits) as they stand.
inline constexpr std::string_view kNotJson = "not JSON";

// The document, or nothing with `error`: "larger than N bytes", "nested deeper than N levels" or
// `kNotJson`.
inline std::optional<nlohmann::json> ParseJson(std::string_view text, const JsonLimits& limits,
                                               std::string& error);

// As ParseJson, but a text the parser refuses is named by its place, for an author to find the mistake:
// "line 1, column 9: syntax error while parsing object - unexpected '}'; expected string literal".
inline std::optional<nlohmann::json> ParseJsonNamingThePlace(std::string_view text, const JsonLimits& limits,
                                                             std::string& error);

// The deepest nesting of lists and objects in `text`, looking no further than `stopAbove` levels: a
// result above `stopAbove` means "too deep". Exact for valid JSON; an invalid text fails the parser anyway.
inline int JsonNestingDepth(std::string_view text, int stopAbove) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > stopAbove) return deepest;
        }
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

inline std::optional<nlohmann::json> ParseJson(std::string_view text, const JsonLimits& limits,
                                               std::string& error) {
  if (text.size() > limits.maxBytes) {
    error = "larger than " + std::to_string(limits.maxBytes) + " bytes";
    return std::nullopt;
  }
  if (JsonNestingDepth(text, limits.maxDepth) > limits.maxDepth) {
    error = "nested deeper than " + std::to_string(limits.maxDepth) + " levels";
    return std::nullopt;
  }
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    error = kNotJson;
    return std::nullopt;
  }
  return doc;
}

inline std::optional<nlohmann::json> ParseJsonNamingThePlace(std::string_view text, const JsonLimits& limits,
                                                             std::string& error) {
  auto doc = ParseJson(text, limits, error);
  if (doc || error != kNotJson) return doc;
  // Only a refused text is parsed again, with the library's own account of where it stopped.
  try {
    (void)nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& refusal) {
    std::string_view what = refusal.what();
    constexpr std::string_view kAt = "parse error at ";
    if (auto at = what.find(kAt); at != std::string_view::npos) what.remove_prefix(at + kAt.size());
    error = std::string(what);
  }
  return std::nullopt;
}

}  // namespace engine
