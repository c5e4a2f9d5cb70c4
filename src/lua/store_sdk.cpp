#include "lua/store_sdk.h"

#include "engine/log.h"
#include "framework/settings.h"
#include "lua/store_sdk_standin.h"

namespace lua {

namespace {

std::shared_ptr<StoreSdk>& Installed() {
  static std::shared_ptr<StoreSdk> sdk;
  return sdk;
}

}  // namespace

StoreSdk& StoreSdk::Current() {
  auto& sdk = Installed();
  if (!sdk) {
    const std::string& text = framework::Settings::Current().storeStandIn;
    std::string error;
    auto script = StandInStoreSdk::ParseScript(text, error);
    if (!script)
      engine::log::Error("settings storeStandIn: cannot read '{}'; the stand-in answers as by default",
                         error);
    // One unreadable word discards the whole text: "login=cancel foo" logs foo and logs in
    // successfully, as by default.
    sdk = std::make_shared<StandInStoreSdk>(script.value_or(StandInStoreSdk::Script{}));
  }
  return *sdk;
}

void StoreSdk::SetCurrent(std::shared_ptr<StoreSdk> sdk) {
  Installed() = std::move(sdk);
}

}  // namespace lua
