#include "lua/channel_taptap.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

// loginOK is read only: only a login that fetched the profile sets it.
void BindChannelTapTap() {
  script::Class<ChannelTapTap>("ChannelTapTap")
      .Property("loginOK", &ChannelTapTap::loginOK)
      .Method("Init", &ChannelTapTap::Init)
      .Method("Login", &ChannelTapTap::Login)
      .Method("InitSuccess", &ChannelTapTap::InitSuccess);
}

}  // namespace lua
