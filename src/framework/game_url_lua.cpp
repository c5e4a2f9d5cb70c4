/*
 * Exposes GameUrl to scripts as a class with an argument-free constructor, a static Parse and its
 * text fields.
 */
#include "framework/game_url.h"
#include "framework/lua_bindings.h"
#include "script/class.h"

namespace framework {

void BindGameUrl() {
  // Scripts see the quoted names, so renaming a C++ member leaves them working while its string
  // stays.
  script::Class<GameUrl>("GameUrl")
      .Constructor<>()
      .Static("Parse", [](std::string_view json) { return GameUrl::Parse(json); })
      .Field("GameHost", &GameUrl::GameHost)
      .Field("GamePort", &GameUrl::GamePort)
      .Field("AccountHost", &GameUrl::AccountHost)
      .Field("AccountPort", &GameUrl::AccountPort)
      .Field("PaymentHost", &GameUrl::PaymentHost)
      .Field("PaymentPort", &GameUrl::PaymentPort)
      .Field("CdnUrl", &GameUrl::CdnUrl);
}

}  // namespace framework
