#pragma once
// The client's settings: the product's build settings as defaults, then a settings file (JSON), then
// command-line overrides. Keys are documented in docs/settings.md.
//
// Settings::Current() is the process-wide set. The program fills it on the main thread before the
// first scene loads; after that it is only read (worker threads included).
//
// The RSA private key is named by its file path only; its content is read on demand and never logged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/application.h"
#include "engine/log.h"

namespace framework {

class Settings {
 public:
  std::string accountHost = "127.0.0.1";  // account service: host name or IPv4 address
  std::uint16_t accountPort = 8100;
  std::string rsaPrivateKeyFile;  // PEM file of the account client's RSA private key; empty: none
  std::string storeClientId = "Hb3tYeRo8MnVcW1pAz";
  std::string storeStandIn;  // outcomes of the stand-in store SDK (lua/store_sdk_standin.h); empty: success
  std::string channel = "TapTap";
  std::string gameCode = "Vellandor_0_0_1";
  std::string rootVersion = "0.0.0.12";
  std::string dataDir;     // persistent data folder; empty: the engine's default
  std::string packageDir;  // packaged (read-only) data folder; empty: the engine's default
  engine::PlatformKind platform = engine::PlatformKind::Android;
  engine::LogLevel logLevel = engine::LogLevel::Info;
  std::uint32_t parallelDownloads = 4;  // archives a bundle download fetches at once
  // PEM file of the Ed25519 public key the server's version list must be signed with; empty: unsigned
  // lists are taken as they are.
  std::string versionListPublicKeyFile;
  // How web servers are checked (engine/web_request.h): the PEM file or the hashed folder of the
  // certificate authorities trusted for https (empty: the system's), and whether plain http is refused.
  std::string caFile;
  std::string caFolder;
  bool requireHttps = false;
  // A load-test bot's run (content/bot, docs/loadtest.md): the device it logs in as (empty: the data
  // folder's device identifier), the pause between its requests, and when it stops (0: no bound).
  std::string botDevice;
  std::uint32_t botThinkMs = 1000;
  std::uint32_t botSeconds = 0;
  std::uint32_t botRequests = 0;
  // The time limit of one call into the scripts, in seconds (script/call_limit.h): longer than an
  // account request's whole deadline, which a script's call may wait out.
  std::uint32_t scriptCallSeconds = 10;
  std::uint32_t scriptMemoryMiB = 512;  // the scripts' memory budget (the Lua environment), in MiB

  static constexpr std::uint32_t kMaxScriptMemoryMiB = 1024 * 1024;
  static constexpr std::uint32_t kMaxParallelDownloads = 64;
  static constexpr std::uint32_t kMaxBotThinkMs = 3600 * 1000;
  static constexpr std::uint32_t kMaxBotSeconds = 7 * 24 * 3600;
  static constexpr std::uint32_t kMaxBotRequests = 1000 * 1000 * 1000;
  static constexpr std::uint32_t kMaxScriptCallSeconds = 3600;

  static constexpr std::size_t kMaxFileSize = 1024 * 1024;
  static constexpr std::size_t kMaxKeyFileSize = 64 * 1024;

  static Settings& Current();

  // Every key, in the order of the fields.
  static const std::vector<std::string_view>& Keys();

  // Reads a settings file. On any error (unreadable, too long, not a JSON object, a value of the wrong
  // type or out of range) logs why, changes nothing and returns false. Unknown keys are warned about
  // and skipped.
  bool LoadFile(const std::string& path);
  // The same for a text; origin names it in log lines.
  bool LoadJson(std::string_view text, std::string_view origin);
  // One override from the command line, the value given as text. False (with a log line, nothing
  // changed) for an unknown key or a bad value.
  bool Set(std::string_view key, std::string_view value);

  // Platform kind, data folders and the web requests' certificate checks onto the engine.
  void ApplyTo(engine::ApplicationSettings& application) const;
  // The memory budget onto the Lua environments made from now on (before the first scene loads), and
  // the time limit of script calls.
  void ApplyToScripts() const;

  // One line per key for the log; the key file appears by path, never by content.
  std::vector<std::string> Describe() const;

  // The PEM text of rsaPrivateKeyFile, or none (with a log line) when unset, unreadable or too long.
  std::optional<std::string> ReadRsaPrivateKeyPem() const;
};

std::optional<engine::LogLevel> ParseLogLevel(std::string_view text);

}  // namespace framework
