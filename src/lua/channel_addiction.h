#pragma once
// The store's anti-addiction service for the signed-in player: Init() sets the kit up with the scene's
// settings, Startup(deviceID) starts the check, and the kit's result codes are acted on (and logged) on
// the main thread, in the order the kit reported them. Quitting the application tells the kit that the
// player leaves and logs out of it.

#include <string>
#include <string_view>

#include "engine/component.h"

namespace lua {

class ChannelAddiction : public engine::Component {
  ENGINE_COMPONENT(ChannelAddiction)

 public:
  ChannelAddiction();

  std::string gameIdentifier;  // default: the store client identifier (setting storeClientId)
  bool useTimeLimit = true;
  bool usePaymentLimit = true;
  bool showSwitchAccount = false;
  bool startup = false;  // Startup has been called

  void Init();
  // Starts the check for the user `deviceID`, not through the store's own login; `startup` is true when
  // it returns, whatever the kit reports later.
  void Startup(std::string_view deviceID);
  bool StartupSuccess() const { return startup; }

  // One result of the kit, on the main thread: logged, then acted on by its code.
  void OnResult(int code);

  void OnDestroy() override;
};

}  // namespace lua
