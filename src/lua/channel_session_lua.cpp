/*
 * Registers ChannelSession with the script layer, so scripts can read and replace through its
 * setters and getters the same three strings that the store login fills.
 */
#include "lua/channel_session.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

void BindChannelSession() {
  script::Class<ChannelSession>("ChannelSession")
      .Method("SetUserName", &ChannelSession::SetUserName)
      .Method("GetUserName", &ChannelSession::GetUserName)
      .Method("SetDeviceID", &ChannelSession::SetDeviceID)
      .Method("GetDeviceID", &ChannelSession::GetDeviceID)
      .Method("SetAvatar", &ChannelSession::SetAvatar)
      .Method("GetAvatar", &ChannelSession::GetAvatar);
}

}  // namespace lua
