#pragma once
// The store login: Login() signs the player in through the store SDK's login module, fetches the
// profile and fills the ChannelSession of the same object; InitSuccess() says whether all of that
// happened. The SDK's answers are taken up by a frame routine, so the session and loginOK are written on
// the main thread only. Quitting the application logs the player out of the login module.
//
// The access token is a secret: the log says that one arrived and shows a short fingerprint of it (the
// first eight hexadecimal digits of its SHA-256), never the token.

#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/routine.h"

namespace lua {

class ChannelTapTap : public engine::Component {
  ENGINE_COMPONENT(ChannelTapTap)

 public:
  bool loginOK = false;  // a login fetched the profile and filled the session

  // Initialises the login module with the store client identifier (setting storeClientId).
  void Init();
  // Starts the login and returns at once; the steps run on later frames.
  void Login();
  bool InitSuccess() const { return loginOK; }

  void OnDestroy() override;

  // "sha256:" and the first eight hexadecimal digits of the text's SHA-256.
  static std::string Fingerprint(std::string_view secret);

 private:
  engine::Routine LoginSteps();
};

}  // namespace lua
