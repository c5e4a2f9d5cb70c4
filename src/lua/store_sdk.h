#pragma once
// What the client asks of the store's SDK (its login module and its anti-addiction kit), behind one small
// interface so that the channel components do not depend on how the SDK is reached. The SDK itself is not
// part of this program: StoreSdk::Current() is a stand-in (store_sdk_standin.h) unless the program or a
// test installs another.
//
// Callbacks may run on any thread, during the call that asked or later; the components take every result
// to the main thread before they touch the scene, the log's order or Lua.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lua {

// A failed request. `sdkKind` marks the SDK's own failures, which carry a code and a message; anything
// else (a broken connection inside the SDK, say) has only a message.
struct StoreFailure {
  bool sdkKind = false;
  int code = 0;
  std::string message;
};

// The SDK's failure code of a login the player cancelled.
inline constexpr int kStoreLoginCancelled = 80002;

struct StoreLoginResult {
  std::optional<std::string> accessTokenJson;  // set on success; a secret
  std::optional<StoreFailure> failure;         // set otherwise
};

struct StoreProfileResult {
  std::optional<std::string> profileJson;  // set on success
  std::optional<StoreFailure> failure;     // set otherwise
};

struct AntiAddictionConfig {
  std::string gameIdentifier;
  bool useTimeLimit = true;
  bool usePaymentLimit = true;
  bool showSwitchAccount = false;
};

class StoreSdk {
 public:
  virtual ~StoreSdk() = default;

  // --- Login module ---
  virtual void InitLogin(std::string_view clientId) = 0;
  virtual void Login(std::function<void(StoreLoginResult)> done) = 0;
  virtual void FetchProfile(std::function<void(StoreProfileResult)> done) = 0;
  virtual void LogoutLogin() = 0;

  // --- Anti-addiction kit ---
  // onResult gets each result code the kit reports from then on; onError the kit's error texts.
  virtual void InitAntiAddiction(const AntiAddictionConfig& config, std::function<void(int code)> onResult,
                                 std::function<void(std::string)> onError) = 0;
  virtual void StartupAntiAddiction(bool useStoreLogin, std::string_view userIdentifier) = 0;
  virtual void EnterGame() = 0;
  virtual void LeaveGame() = 0;
  virtual void LogoutAntiAddiction() = 0;

  // The SDK the components use: until SetCurrent installs another, a stand-in made on first use, which
  // answers as the setting storeStandIn says (nullptr: such a stand-in again). Main thread.
  static StoreSdk& Current();
  static void SetCurrent(std::shared_ptr<StoreSdk> sdk);
};

}  // namespace lua
