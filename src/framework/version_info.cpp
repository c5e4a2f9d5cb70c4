/*
 * Reads the account service's JSON into a flat record, and turns a server set into a GameUrl only
 * when one is asked for. The sets arrive as JSON text inside JSON strings, so Parse merely copies
 * them; a malformed set therefore does not fail the whole record but shows up later as an empty
 * GameUrlRecord result.
 */
#include "framework/version_info.h"

#include "framework/json_record.h"

namespace framework {

std::optional<VersionInfo> VersionInfo::Parse(std::string_view json) {
  auto doc = json_record::ParseObject(json, "version record", kMaxJsonSize);
  if (!doc) return std::nullopt;
  VersionInfo info;
  json_record::ReadInt32(*doc, "ErrorCode", info.ErrorCode);
  json_record::ReadText(*doc, "ErrorMsg", info.ErrorMsg);
  json_record::ReadText(*doc, "appUrl", info.appUrl);
  json_record::ReadText(*doc, "channel", info.channel);
  json_record::ReadText(*doc, "mainGameName", info.mainGameName);
  json_record::ReadInt32(*doc, "result", info.result);
  json_record::ReadText(*doc, "version_id", info.version_id);
  json_record::ReadText(*doc, "root_version_id", info.root_version_id);
  json_record::ReadText(*doc, "gameUrl1", info.gameUrl1);
  json_record::ReadText(*doc, "gameUrl2", info.gameUrl2);
  json_record::ReadText(*doc, "gameUrl3", info.gameUrl3);
  json_record::ReadText(*doc, "gameUrl4", info.gameUrl4);
  json_record::ReadText(*doc, "gameUrl5", info.gameUrl5);
  return info;
}

const std::string& VersionInfo::GameUrlText(int index) const {
  // The function returns a reference, so the empty answer needs storage that outlives the call.
  static const std::string none;
  switch (index) {
    case 1:
      return gameUrl1;
    case 2:
      return gameUrl2;
    case 3:
      return gameUrl3;
    case 4:
      return gameUrl4;
    case 5:
      return gameUrl5;
    default:
      return none;
  }
}

std::optional<GameUrl> VersionInfo::GameUrlRecord(int index) const {
  const std::string& text = GameUrlText(index);
  // An unused slot is normal, so it returns before the parser could log it as an error.
  if (text.empty()) return std::nullopt;
  return GameUrl::Parse(text);
}

}  // namespace framework
