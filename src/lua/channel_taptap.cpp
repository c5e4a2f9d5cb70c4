/*
 * Runs the store login as a frame routine. Each SDK request is given a callback that stores its
 * result in a shared, mutex-guarded slot, and the routine polls that slot between frames until it
 * is filled. The login result is only logged, or ends the application on a cancel; the profile
 * fetched next decides success. A parsed profile is copied into the ChannelSession on the same
 * object, and only then is loginOK set.
 */
#include "lua/channel_taptap.h"

#include <openssl/sha.h>

#include <memory>
#include <mutex>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "framework/settings.h"
#include "lua/channel_session.h"
#include "lua/store_sdk.h"
#include "lua/taptap_profile.h"

namespace lua {

namespace {

// An SDK answer handed from whatever thread delivers it to the routine that waits for it.
template <class T>
class Answer {
 public:
  void Set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  bool Ready() const {
    std::lock_guard lock(mutex_);
    return value_.has_value();
  }
  // Call only after Ready() has returned true, and once: the value is moved out, while the
  // optional still counts as filled.
  T Take() {
    std::lock_guard lock(mutex_);
    return std::move(*value_);
  }

 private:
  mutable std::mutex mutex_;  // guards value_
  std::optional<T> value_;
};

// Starts the request at once and returns the slot its answer will land in. The callback shares
// ownership of the slot, so an answer that comes after the routine is gone still has valid memory
// to write to.
template <class T>
auto Await(StoreSdk& sdk, void (StoreSdk::*request)(std::function<void(T)>)) {
  auto answer = std::make_shared<Answer<T>>();
  (sdk.*request)([answer](T value) { answer->Set(std::move(value)); });
  return answer;
}

}  // namespace

std::string ChannelTapTap::Fingerprint(std::string_view secret) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), digest);
  // Four bytes at two padded digits each give eight digits: a digest starting 0a 1b 2c 3d gives
  // "sha256:0a1b2c3d".
  return fmt::format("sha256:{:02x}{:02x}{:02x}{:02x}", digest[0], digest[1], digest[2], digest[3]);
}

void ChannelTapTap::Init() {
  StoreSdk::Current().InitLogin(framework::Settings::Current().storeClientId);
}

void ChannelTapTap::Login() {
  StartRoutine(LoginSteps());
}

engine::Routine ChannelTapTap::LoginSteps() {
  StoreSdk& sdk = StoreSdk::Current();
  // The answers are locals of this routine's frame, which outlives each wait: the conditions take them
  // by reference.
  auto login = Await(sdk, &StoreSdk::Login);
  co_await engine::Until([&] { return login->Ready(); });
  StoreLoginResult result = login->Take();
  if (result.accessTokenJson) {
    engine::log::Info("TapTap 登录成功 accessToken: " + Fingerprint(*result.accessTokenJson));
  } else if (result.failure && result.failure->sdkKind) {
    // Only failures marked sdkKind are logged here and checked for a cancel; any other failure
    // goes straight on to the profile fetch.
    engine::log::Info("encounter exception:{} message:{}", result.failure->code, result.failure->message);
    if (result.failure->code == kStoreLoginCancelled) {
      engine::log::Info("登录取消");
      engine::QuitApplication(0);
    }
  }
  // Whatever the login gave, the profile decides: the SDK may still hold a signed-in player.

  auto profileAnswer = Await(sdk, &StoreSdk::FetchProfile);
  co_await engine::Until([&] { return profileAnswer->Ready(); });
  StoreProfileResult fetched = profileAnswer->Take();
  if (!fetched.profileJson) {
    engine::log::Error("TapTap profile fetch failed: {}", fetched.failure ? fetched.failure->message : "");
    co_return;
  }
  engine::log::Info("TapTap 登录成功 profile: " + *fetched.profileJson);
  std::string error;
  auto profile = TapTapPropfile::FromJson(*fetched.profileJson, error);
  if (!profile) {
    engine::log::Error("TapTap profile unreadable: {}", error);
    co_return;
  }
  auto* session = GetComponent<ChannelSession>();
  if (!session) {
    engine::log::Error("TapTap login: no ChannelSession on '{}'", GetGameObject()->Name());
    co_return;
  }
  session->SetUserName(profile->name);
  session->SetAvatar(profile->avatar);
  // The two identifiers are joined by an underscore: unionid "u1" and openid "o1" give "u1_o1".
  session->SetDeviceID(profile->unionid + "_" + profile->openid);
  // Set last, so whoever sees it true finds all three session fields filled.
  loginOK = true;
}

void ChannelTapTap::OnDestroy() {
  engine::Engine* engine = engine::Engine::CurrentOrNull();
  // Destruction without a requested quit leaves the player logged in.
  if (engine && engine->QuitRequested()) StoreSdk::Current().LogoutLogin();
}

}  // namespace lua
