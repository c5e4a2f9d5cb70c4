#pragma once
// A stand-in for the store's SDK where the real one cannot run (desktop builds, tests): every outcome is
// scripted, and every call is recorded. It answers each request on a thread of its own, before the call
// returns, so the components' hop to the main thread is exercised as with the real SDK.
//
// Like the real login module, it fetches a profile only for a player who signed in: after a cancelled or
// failed login the profile fetch fails.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lua/store_sdk.h"

namespace lua {

class StandInStoreSdk : public StoreSdk {
 public:
  struct Script {
    enum class Login { Success, Cancel, SdkFailure, OtherFailure };
    Login login = Login::Success;
    int failureCode = 0;          // SdkFailure
    std::string failureMessage;   // SdkFailure, OtherFailure; Cancel uses the SDK's own words
    std::string accessTokenJson;  // empty: a fresh random token for each login
    bool profileFails = false;
    std::string profileJson = R"({"name":"Player","avatar":"","openid":"o","unionid":"u"})";
    std::vector<int> addictionCodes = {500};   // reported in order after each start-up
    std::vector<std::string> addictionErrors;  // reported through the error callback after them
  };

  // The script of the setting storeStandIn (docs/settings.md): blank-separated words "login=ok",
  // "login=cancel", "login=fail:CODE", "login=error", "profile=ok", "profile=fail", "codes=500,1030".
  // None, with the offending word in `error`, for a text it cannot read.
  static std::optional<Script> ParseScript(std::string_view text, std::string& error);

  StandInStoreSdk() = default;
  explicit StandInStoreSdk(Script script) : script_(std::move(script)) {}

  void InitLogin(std::string_view clientId) override;
  void Login(std::function<void(StoreLoginResult)> done) override;
  void FetchProfile(std::function<void(StoreProfileResult)> done) override;
  void LogoutLogin() override;
  void InitAntiAddiction(const AntiAddictionConfig& config, std::function<void(int code)> onResult,
                         std::function<void(std::string)> onError) override;
  void StartupAntiAddiction(bool useStoreLogin, std::string_view userIdentifier) override;
  void EnterGame() override;
  void LeaveGame() override;
  void LogoutAntiAddiction() override;

  // Every call in order, as "Name" or "Name arguments" (the client identifier, the kit's settings as
  // "id 1 1 0", the start-up's flag and user); never a token.
  std::vector<std::string> Calls() const;
  // The access token of the last successful login, for tests that look for it where it must not be.
  std::string LastAccessToken() const;

 private:
  void Record(std::string call);

  Script script_;
  mutable std::mutex mutex_;  // guards calls_, signedIn_ and lastToken_: answers come from other threads
  std::vector<std::string> calls_;
  bool signedIn_ = false;
  std::string lastToken_;
  std::function<void(int)> onResult_;
  std::function<void(std::string)> onError_;
};

}  // namespace lua
