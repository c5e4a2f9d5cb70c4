#include "framework/game_url.h"

#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace framework {

std::optional<GameUrl> GameUrl::Parse(std::string_view json) {
  if (json.size() > kMaxJsonSize) {
    engine::log::Warning("game url record too long: {} bytes", json.size());
    return std::nullopt;
  }
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) {
    engine::log::Warning("game url record is not a JSON object");
    return std::nullopt;
  }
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
