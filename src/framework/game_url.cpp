/*
 * Turns one JSON text into a GameUrl through json_record, which does the size check, the parse and
 * the logging.
 */
#include "framework/game_url.h"

#include "framework/json_record.h"

namespace framework {

std::optional<GameUrl> GameUrl::Parse(std::string_view json) {
  auto doc = json_record::ParseObject(json, "game url record", kMaxJsonSize);
  if (!doc) return std::nullopt;
  GameUrl url;
  // A port sent as the number 8080 instead of the text "8080" is skipped and stays empty.
  json_record::ReadText(*doc, "GameHost", url.GameHost);
  json_record::ReadText(*doc, "GamePort", url.GamePort);
  json_record::ReadText(*doc, "AccountHost", url.AccountHost);
  json_record::ReadText(*doc, "AccountPort", url.AccountPort);
  json_record::ReadText(*doc, "PaymentHost", url.PaymentHost);
  json_record::ReadText(*doc, "PaymentPort", url.PaymentPort);
  json_record::ReadText(*doc, "CdnUrl", url.CdnUrl);
  return url;
}

}  // namespace framework
