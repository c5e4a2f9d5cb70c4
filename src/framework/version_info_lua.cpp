/*
 * Gives Lua the version record under the same names as the JSON keys, so a script reads one
 * spelling in the text and on the object. Parse yields a filled record or none, the constructor
 * one with default values, and GameUrlRecord takes the set number, 1 to 5, and parses that field's
 * current text.
 */
#include "framework/lua_bindings.h"
#include "framework/version_info.h"
#include "script/class.h"

namespace framework {

void BindVersionInfo() {
  script::Class<VersionInfo>("VersionInfo")
      .Constructor<>()
      .Static("Parse", [](std::string_view json) { return VersionInfo::Parse(json); })
      .Method("GameUrlRecord", &VersionInfo::GameUrlRecord)
      .Field("ErrorCode", &VersionInfo::ErrorCode)
      .Field("ErrorMsg", &VersionInfo::ErrorMsg)
      .Field("appUrl", &VersionInfo::appUrl)
      .Field("channel", &VersionInfo::channel)
      .Field("mainGameName", &VersionInfo::mainGameName)
      .Field("result", &VersionInfo::result)
      .Field("version_id", &VersionInfo::version_id)
      .Field("root_version_id", &VersionInfo::root_version_id)
      .Field("gameUrl1", &VersionInfo::gameUrl1)
      .Field("gameUrl2", &VersionInfo::gameUrl2)
      .Field("gameUrl3", &VersionInfo::gameUrl3)
      .Field("gameUrl4", &VersionInfo::gameUrl4)
      .Field("gameUrl5", &VersionInfo::gameUrl5);
}

}  // namespace framework
