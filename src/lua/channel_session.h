#pragma once
// The player's store identity for the scripts, filled by the store login (ChannelTapTap on the same
// object). Plain fields with setters and getters.

#include <string>

#include "engine/component.h"

namespace lua {

class ChannelSession : public engine::Component {
  ENGINE_COMPONENT(ChannelSession)

 public:
  std::string userName;
  std::string deviceID;  // the profile's unionid, "_", its openid
  std::string avatar;

  void SetUserName(std::string tmpUserName) { userName = std::move(tmpUserName); }
  const std::string& GetUserName() const { return userName; }
  void SetDeviceID(std::string tmpDeviceID) { deviceID = std::move(tmpDeviceID); }
  const std::string& GetDeviceID() const { return deviceID; }
  void SetAvatar(std::string tmpAvatar) { avatar = std::move(tmpAvatar); }
  const std::string& GetAvatar() const { return avatar; }
};

}  // namespace lua
