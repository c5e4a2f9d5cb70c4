#include "lua/store_sdk.h"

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
  if (!sdk) sdk = std::make_shared<StandInStoreSdk>();
  return *sdk;
}

void StoreSdk::SetCurrent(std::shared_ptr<StoreSdk> sdk) {
  Installed() = std::move(sdk);
}

}  // namespace lua
