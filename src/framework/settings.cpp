#include "framework/settings.h"

#include <charconv>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/file_io.h"
#include "engine/json_read.h"
#include "engine/web_request.h"
#include "script/call_limit.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace framework {
namespace {

using Json = nlohmann::json;

// One flat object; a value of its own nesting is of the wrong type anyway.
constexpr engine::JsonLimits kJsonLimits{.maxBytes = Settings::kMaxFileSize, .maxDepth = 8};

// Applies one value to one key; returns an error text, empty on success.
using Apply = std::function<std::string(Settings&, const Json&)>;

struct Key {
  std::string_view name;
  Apply apply;
  // Must be true for each key made with Count: Set would otherwise pass a JSON string, which Count
  // refuses.
  bool integer = false;  // the command line gives it as decimal text
};

// Builds the setter for one text member. An empty text is accepted.
Apply Text(std::string Settings::*field) {
  return [field](Settings& s, const Json& v) -> std::string {
    if (!v.is_string()) return "a text is expected";
    s.*field = v.get<std::string>();
    return {};
  };
}

// true or false; the command line gives the word.
Apply Flag(bool Settings::*field) {
  return [field](Settings& s, const Json& v) -> std::string {
    if (v.is_boolean()) {
      s.*field = v.get<bool>();
    } else if (v.is_string() && (v == "true" || v == "false")) {
      s.*field = v == "true";
    } else {
      return "true or false is expected";
    }
    return {};
  };
}

// A count from `low` to `high`; `what` names it in the error ("a size in MiB").
template <class Field>
Apply Count(Field Settings::*field, std::int64_t low, std::int64_t high, std::string what) {
  return [field, low, high, what](Settings& s, const Json& v) -> std::string {
    // Refuses 80.0 and "80" alike, since only a JSON integer passes.
    if (!v.is_number_integer()) return "an integer is expected";
    auto value = v.get<std::int64_t>();
    // The range is tested in 64 bits before the cast, so 65537 is refused as a port and cannot
    // wrap to 1 in a narrower field. An unsigned number too large for int64 turns negative and
    // fails the lower bound.
    if (value < low || value > high)
      return what + " from " + std::to_string(low) + " to " + std::to_string(high) + " is expected";
    s.*field = static_cast<Field>(value);
    return {};
  };
}

const std::vector<Key>& Table() {
  static const std::vector<Key> table = {
      {"accountHost", Text(&Settings::accountHost)},
      {"accountPort", Count(&Settings::accountPort, 1, 65535, "a port"), true},
      {"rsaPrivateKeyFile", Text(&Settings::rsaPrivateKeyFile)},
      {"storeClientId", Text(&Settings::storeClientId)},
      {"storeStandIn", Text(&Settings::storeStandIn)},
      {"channel", Text(&Settings::channel)},
      {"gameCode", Text(&Settings::gameCode)},
      {"rootVersion", Text(&Settings::rootVersion)},
      {"dataDir", Text(&Settings::dataDir)},
      {"packageDir", Text(&Settings::packageDir)},
      {"platform",
       [](Settings& s, const Json& v) -> std::string {
         engine::PlatformKind kind;
         if (!v.is_string() || !engine::ParsePlatformKind(v.get<std::string>(), kind))
           return "a platform word (Android, IPhonePlayer, WindowsPlayer, ...) is expected";
         s.platform = kind;
         return {};
       }},
      {"logLevel",
       [](Settings& s, const Json& v) -> std::string {
         auto level = v.is_string() ? ParseLogLevel(v.get<std::string>()) : std::nullopt;
         if (!level) return "info, warning or error is expected";
         s.logLevel = *level;
         return {};
       }},
      {"parallelDownloads",
       Count(&Settings::parallelDownloads, 1, Settings::kMaxParallelDownloads, "a count"), true},
      {"versionListPublicKeyFile", Text(&Settings::versionListPublicKeyFile)},
      {"caFile", Text(&Settings::caFile)},
      {"caFolder", Text(&Settings::caFolder)},
      {"requireHttps", Flag(&Settings::requireHttps)},
      {"botDevice", Text(&Settings::botDevice)},
      {"botThinkMs", Count(&Settings::botThinkMs, 0, Settings::kMaxBotThinkMs, "a time in ms"), true},
      {"botSeconds", Count(&Settings::botSeconds, 0, Settings::kMaxBotSeconds, "a time in seconds"), true},
      {"botRequests", Count(&Settings::botRequests, 0, Settings::kMaxBotRequests, "a count"), true},
      {"scriptCallSeconds",
       Count(&Settings::scriptCallSeconds, 1, Settings::kMaxScriptCallSeconds, "a time in seconds"), true},
      {"scriptMemoryMiB",
       Count(&Settings::scriptMemoryMiB, 1, Settings::kMaxScriptMemoryMiB, "a size in MiB"), true},
  };
  return table;
}

// The pointer stays valid for the whole run, since the table is static and does not change. Names
// must match exactly, including case.
const Key* FindKey(std::string_view name) {
  for (const Key& key : Table())
    if (key.name == name) return &key;
  return nullptr;
}

}  // namespace

Settings& Settings::Current() {
  static Settings settings;
  return settings;
}

// Built once from the table. The views point at string literals, so callers may keep them.
const std::vector<std::string_view>& Settings::Keys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> names;
    for (const Key& key : Table())
      names.push_back(key.name);
    return names;
  }();
  return keys;
}

// Matches the lower-case words exactly, so "Info" gives nullopt.
std::optional<engine::LogLevel> ParseLogLevel(std::string_view text) {
  if (text == "info") return engine::LogLevel::Info;
  if (text == "warning") return engine::LogLevel::Warning;
  if (text == "error") return engine::LogLevel::Error;
  return std::nullopt;
}

bool Settings::LoadFile(const std::string& path) {
  std::string error;
  // The size limit applies to the read itself, before any parsing.
  auto text = engine::ReadFileBounded(path, kMaxFileSize, error);
  if (!text) {
    engine::log::Error("settings file {} {}", path, error);
    return false;
  }
  return LoadJson(*text, path);
}

// The origin only labels the log lines; LoadFile passes its path.
bool Settings::LoadJson(std::string_view text, std::string_view origin) {
  std::string problem;
  auto doc = engine::ParseJson(text, kJsonLimits, problem);
  // Text that is not JSON falls through to the next test and shares its message with valid JSON of
  // the wrong shape, such as an array. Other problems are logged with their own reason.
  if (!doc && problem != engine::kNotJson) {
    engine::log::Error("settings {}: refused: {}", origin, problem);
    return false;
  }
  if (!doc || !doc->is_object()) {
    engine::log::Error("settings {}: not a JSON object", origin);
    return false;
  }
  // Starts from the current values, so keys the document leaves out keep what they had.
  Settings updated = *this;
  for (const auto& [name, value] : doc->items()) {
    const Key* key = FindKey(name);
    if (!key) {
      // An unknown key in a file is skipped and the rest still loads, whereas Set treats one as an
      // error.
      engine::log::Warning("settings {}: unknown key {} ignored", origin, name);
      continue;
    }
    if (std::string error = key->apply(updated, value); !error.empty()) {
      engine::log::Error("settings {}: {}: {}", origin, name, error);
      // Returning here discards the copy, including keys already applied to it.
      return false;
    }
  }
  *this = std::move(updated);
  return true;
}

// Takes one value as text, as the command line gives it, and converts it to the JSON type the
// key's setter expects.
bool Settings::Set(std::string_view name, std::string_view value) {
  const Key* key = FindKey(name);
  if (!key) {
    engine::log::Error("settings: unknown key {}", name);
    return false;
  }
  Json json;
  if (key->integer) {
    std::int64_t number = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole text must be a number: "80x" stops at the x and is refused, as are an empty text,
    // a leading plus or space, and a number beyond int64. The range check follows in the setter.
    if (ec != std::errc() || end != value.data() + value.size() || value.empty()) {
      engine::log::Error("settings: {}: an integer is expected", name);
      return false;
    }
    json = number;
  } else {
    json = std::string(value);
  }
  Settings updated = *this;
  if (std::string error = key->apply(updated, json); !error.empty()) {
    engine::log::Error("settings: {}: {}", name, error);
    return false;
  }
  *this = std::move(updated);
  return true;
}

void Settings::ApplyTo(engine::ApplicationSettings& application) const {
  application.SetPlatform(platform);
  if (!dataDir.empty()) application.SetPersistentDataPath(dataDir);
  if (!packageDir.empty()) application.SetPackagedDataPath(packageDir);
  engine::SetWebSecurity({.caFile = caFile, .caFolder = caFolder, .requireHttps = requireHttps});
}

void Settings::ApplyToScripts() const {
  const std::size_t limit = std::size_t{scriptMemoryMiB} << 20;
  script::LuaEnv::SetDefaultMemoryLimit(limit);
  // The client's one environment may be open already (registering the bindings opens it).
  if (script::MainEnv::Exists()) script::MainEnv::Get().SetMemoryLimit(limit);
  script::SetCallTimeLimit(std::chrono::seconds(scriptCallSeconds));
}

std::vector<std::string> Settings::Describe() const {
  auto orNone = [](const std::string& text) { return text.empty() ? std::string("(none)") : text; };
  return {
      "accountHost: " + accountHost,
      "accountPort: " + std::to_string(accountPort),
      "rsaPrivateKeyFile: " + orNone(rsaPrivateKeyFile),
      "storeClientId: " + storeClientId,
      "storeStandIn: " + orNone(storeStandIn),
      "channel: " + channel,
      "gameCode: " + gameCode,
      "rootVersion: " + rootVersion,
      "dataDir: " + orNone(dataDir),
      "packageDir: " + orNone(packageDir),
      "platform: " + std::string(engine::PlatformKindName(platform)),
      "logLevel: " + std::string(engine::LogLevelName(logLevel)),
      "parallelDownloads: " + std::to_string(parallelDownloads),
      "versionListPublicKeyFile: " + orNone(versionListPublicKeyFile),
      "caFile: " + orNone(caFile),
      "caFolder: " + orNone(caFolder),
      std::string("requireHttps: ") + (requireHttps ? "true" : "false"),
      "botDevice: " + orNone(botDevice),
      "botThinkMs: " + std::to_string(botThinkMs),
      "botSeconds: " + std::to_string(botSeconds),
      "botRequests: " + std::to_string(botRequests),
      "scriptCallSeconds: " + std::to_string(scriptCallSeconds),
      "scriptMemoryMiB: " + std::to_string(scriptMemoryMiB),
  };
}

// Reads the file again on each call and keeps no copy of the key in the settings. Callers get
// nullopt both when no path is set and when the read fails, with the cause in the log.
std::optional<std::string> Settings::ReadRsaPrivateKeyPem() const {
  if (rsaPrivateKeyFile.empty()) {
    engine::log::Error("settings: no rsaPrivateKeyFile set");
    return std::nullopt;
  }
  std::string error;
  auto text = engine::ReadFileBounded(rsaPrivateKeyFile, kMaxKeyFileSize, error);
  if (!text) engine::log::Error("key file {} {}", rsaPrivateKeyFile, error);
  return text;
}

}  // namespace framework
