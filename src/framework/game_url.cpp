#include "framework/game_url.h"

#include <nlohmann/json.hpp>

#include "engine/json_read.h"
#include "engine/log.h"

namespace framework {

std::optional<GameUrl> GameUrl::Parse(std::string_view json) {
  if (json.size() > kMaxJsonSize) {
    engine::log::Warning("game url record too long: {} bytes", json.size());
    return std::nullopt;
  }
  // A flat record of texts: anything nested is not one, and is refused before it is built.
  std::string problem;
  auto parsed = engine::ParseJson(json, {.maxBytes = kMaxJsonSize, .maxDepth = 8}, problem);
  if (!parsed && problem != engine::kNotJson) {
    engine::log::Warning("game url record refused: {}", problem);
    return std::nullopt;
  }
  if (!parsed || !parsed->is_object()) {
    engine::log::Warning("game url record is not a JSON object");
    return std::nullopt;
  }
  const nlohmann::json& doc = *parsed;
  GameUrl url;
  auto read = [&doc](const char* key, std::string& field) {
    auto it = doc.find(key);
    if (it != doc.end() && it->is_string()) field = it->get<std::string>();
  };
  read("GameHost", url.GameHost);
  read("GamePort", url.GamePort);
  read("AccountHost", url.AccountHost);
  read("AccountPort", url.AccountPort);
  read("PaymentHost", url.PaymentHost);
  read("PaymentPort", url.PaymentPort);
  read("CdnUrl", url.CdnUrl);
  return url;
}

}  // namespace framework
