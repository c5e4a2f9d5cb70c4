#include <memory>

#include "framework/lua_bindings.h"
#include "framework/session.h"
#include "script/class.h"

namespace framework {

void BindSession() {
  // The record lives as long as the process, so scripts may share it without owning it.
  script::Class<Session>("Session")
      .StaticProperty("Instance",
                      [] { return std::shared_ptr<Session>(&Session::Instance(), [](Session*) {}); })
      .Property("Secret", &Session::Secret, &Session::SetSecret)
      .Property("Subid", &Session::Subid, &Session::SetSubid)
      .Property("PlayerID", &Session::PlayerID, &Session::SetPlayerID)
      .Property("Version", &Session::Version, &Session::SetVersion)
      .Property("CurGameUrl", &Session::CurGameUrl, &Session::SetCurGameUrl)
      .Property("GameHost", &Session::GameHost, &Session::SetGameHost);
}

}  // namespace framework
