/*
 * Builds the version report as one text, a line at a time, mixing strings asked of the linked
 * libraries at run time with constants fixed when this was compiled.
 */
#include "app/versions.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <sndfile.h>
#include <spdlog/version.h>
#include <sqlite3.h>
#include <zip.h>

#include <CLI/Version.hpp>
#include <lua.hpp>
#include <nlohmann/json.hpp>

namespace app {

std::string VersionText() {
  char sndfile[64] = {};
  // The version query needs no open sound file, hence the null handle.
  sf_command(nullptr, SFC_GET_LIB_VERSION, sndfile, sizeof sndfile);
  std::string text = fmt::format("client {}\n", CLIENT_VERSION);
  text += fmt::format("{}\n", LUA_RELEASE);
  text += fmt::format("{}\n", OpenSSL_version(OPENSSL_VERSION));
  text += fmt::format("libcurl {}\n", curl_version_info(CURLVERSION_NOW)->version);
  text += fmt::format("SQLite {}\n", sqlite3_libversion());
  text += fmt::format("libzip {}\n", zip_libzip_version());
  text += fmt::format("{}\n", sndfile);
  text += fmt::format("nlohmann-json {}.{}.{}\n", NLOHMANN_JSON_VERSION_MAJOR, NLOHMANN_JSON_VERSION_MINOR,
                      NLOHMANN_JSON_VERSION_PATCH);
  // fmt packs its version into one number, so 110203 splits into 110203 / 10000 = 11, 1102 % 100 =
  // 2 and 110203 % 100 = 3, printed as 11.2.3.
  text += fmt::format("spdlog {}.{}.{}, fmt {}.{}.{}\n", SPDLOG_VER_MAJOR, SPDLOG_VER_MINOR, SPDLOG_VER_PATCH,
                      FMT_VERSION / 10000, FMT_VERSION / 100 % 100, FMT_VERSION % 100);
  text += fmt::format("CLI11 {}\n", CLI11_VERSION);
  return text;
}

}  // namespace app
