/*
 * Exposes the engine's preference store to Lua as static functions of PlayerPrefs. Each call that
 * takes a key passes it through CheckedKey before the store is touched, and a throw there reaches
 * the script as a Lua error by way of the native trampoline. The getters take an optional
 * fallback, and nil or a missing argument becomes an empty text or zero.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/prefs.h"
#include "script/class.h"
#include "script/engine_bindings.h"
#include "script/error.h"

namespace script {

namespace {

// Scripts choose keys and values; both are bounded, so that one script cannot grow the store (a file of
// the data folder) without limit in a single value.
constexpr std::size_t kMaxKeyBytes = 1024;
constexpr std::size_t kMaxTextBytes = std::size_t{1} << 20;

// Hands back the same view, so a call can wrap its key in place. The view borrows the Lua string
// and holds only while the argument stays on the stack.
std::string_view CheckedKey(std::string_view key) {
  if (key.empty()) throw Error("PlayerPrefs: the key is empty");
  // Counts bytes, not characters: 1024 pass, 1025 throw.
  if (key.size() > kMaxKeyBytes)
    throw Error("PlayerPrefs: a key of " + std::to_string(key.size()) + " bytes is longer than " +
                std::to_string(kMaxKeyBytes));
  return key;
}

}  // namespace

void BindPrefs() {
  using engine::Prefs;
  Class<PrefsApi>("PlayerPrefs")
      .Static("GetString",
              [](std::string_view key, std::optional<std::string> fallback) {
                return Prefs::Instance().GetString(CheckedKey(key), fallback.value_or(""));
              })
      .Static("SetString",
              [](std::string_view key, std::string_view value) {
                // Runs before the key check, so an oversized text is reported first even when the
                // key is bad too.
                if (value.size() > kMaxTextBytes)
                  throw Error("PlayerPrefs.SetString: a text of " + std::to_string(value.size()) +
                              " bytes is longer than " + std::to_string(kMaxTextBytes));
                Prefs::Instance().SetString(CheckedKey(key), value);
              })
      .Static("GetInt",
              [](std::string_view key, std::optional<std::int64_t> fallback) {
                return Prefs::Instance().GetInt(CheckedKey(key), fallback.value_or(0));
              })
      .Static("SetInt", [](std::string_view key,
                           std::int64_t value) { Prefs::Instance().SetInt(CheckedKey(key), value); })
      .Static("GetFloat",
              [](std::string_view key, std::optional<float> fallback) {
                // The fallback is narrowed to float on the way in: 0.1 becomes about 0.100000001,
                // and 1e39 is refused as out of range.
                return Prefs::Instance().GetFloat(CheckedKey(key), fallback.value_or(0.0f));
              })
      .Static("SetFloat",
              [](std::string_view key, float value) { Prefs::Instance().SetFloat(CheckedKey(key), value); })
      .Static("HasKey", [](std::string_view key) { return Prefs::Instance().HasKey(CheckedKey(key)); })
      .Static("DeleteKey", [](std::string_view key) { Prefs::Instance().DeleteKey(CheckedKey(key)); })
      .Static("Save", [] { Prefs::Instance().Save(); });
}

}  // namespace script
