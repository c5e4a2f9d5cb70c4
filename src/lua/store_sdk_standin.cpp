/*
 * Plays the store's SDK from a Script: each request is recorded first, then its result is chosen
 * from the script and handed to the callback on a short-lived thread. Login and LogoutLogin switch
 * signedIn_, which decides whether FetchProfile can succeed. InitAntiAddiction stores the
 * callbacks that StartupAntiAddiction later reports to. The mutex is never held while a callback
 * runs, so a callback may call back into this object.
 */
#include "lua/store_sdk_standin.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <random>
#include <thread>

namespace lua {

namespace {

// Gives two digits for each byte, so RandomHex(8) is 16 characters long; the mask keeps each draw
// within two digits.
std::string RandomHex(std::size_t bytes) {
  std::random_device device;
  std::string hex;
  for (std::size_t i = 0; i < bytes; ++i)
    hex += fmt::format("{:02x}", device() & 0xFF);
  return hex;
}

// Runs `answer` on a thread of its own and waits for it, as an SDK answering from its worker would.
template <class F>
void AnswerFromAnotherThread(F answer) {
  // The join lets callers capture their locals by reference. It also means a callback must not
  // wait for work on the calling thread, which is blocked here until the callback returns.
  std::thread(std::move(answer)).join();
}

}  // namespace

namespace {

std::optional<int> Integer(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number: "12x" stops early, and a value too large for int sets the
  // error. A minus sign is accepted, a plus sign is not.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// Starts from the defaults and changes only what the words name; of two words with the same key,
// the later one wins. Only blanks separate words, so a tab becomes part of a word.
std::optional<StandInStoreSdk::Script> StandInStoreSdk::ParseScript(std::string_view text,
                                                                    std::string& error) {
  Script script;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    // find gives npos for the last word, and min turns that into the end of the text.
    std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end;
    std::size_t equals = word.find('=');
    std::string_view key = word.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
    bool ok = equals != std::string_view::npos;
    if (ok && key == "login") {
      if (value == "ok") {
        script.login = Script::Login::Success;
      } else if (value == "cancel") {
        script.login = Script::Login::Cancel;
      } else if (value == "error") {
        script.login = Script::Login::OtherFailure;
        // A text cannot choose the message; code that builds a Script directly can.
        script.failureMessage = "the login failed";
      } else if (auto code = value.starts_with("fail:") ? Integer(value.substr(5)) : std::nullopt) {
        script.login = Script::Login::SdkFailure;
        script.failureCode = *code;
        script.failureMessage = "the login failed";
      } else {
        ok = false;
      }
    } else if (ok && key == "profile") {
      ok = value == "ok" || value == "fail";
      script.profileFails = value == "fail";
    } else if (ok && key == "codes") {
      // The listed codes replace the default 500, and "codes=" alone leaves none to report.
      script.addictionCodes.clear();
      for (std::size_t from = 0; ok && from < value.size();) {
        std::size_t comma = std::min(value.find(',', from), value.size());
        auto code = Integer(value.substr(from, comma - from));
        ok = code.has_value();
        if (ok) script.addictionCodes.push_back(*code);
        // For "500,1030" the first comma is at 3, so the next number starts at 4; the second
        // search ends at 8, and from = 9 ends the loop. A trailing comma is accepted, an empty
        // entry before a comma is not.
        from = comma + 1;
      }
    } else {
      ok = false;
    }
    if (!ok) {
      error = std::string(word);
      return std::nullopt;
    }
  }
  return script;
}

void StandInStoreSdk::Record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

std::vector<std::string> StandInStoreSdk::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::string StandInStoreSdk::LastAccessToken() const {
  std::lock_guard lock(mutex_);
  return lastToken_;
}

void StandInStoreSdk::InitLogin(std::string_view clientId) {
  Record(fmt::format("InitLogin {}", clientId));
}

void StandInStoreSdk::Login(std::function<void(StoreLoginResult)> done) {
  Record("Login");
  StoreLoginResult result;
  switch (script_.login) {
    case Script::Login::Success: {
      std::string token = script_.accessTokenJson;
      if (token.empty()) {
        token = fmt::format(R"({{"kid":"{}","access_token":"{}","token_type":"mac","mac_key":"{}",)"
                            R"("mac_algorithm":"hmac-sha-1"}})",
                            RandomHex(8), RandomHex(16), RandomHex(16));
      }
      // The lock ends with this case's block, before the answer goes out. Taking it around the
      // callback would deadlock a callback that calls FetchProfile or Calls.
      std::lock_guard lock(mutex_);
      signedIn_ = true;
      lastToken_ = token;
      result.accessTokenJson = std::move(token);
      break;
    }
    case Script::Login::Cancel:
      result.failure = StoreFailure{true, kStoreLoginCancelled, "login cancelled by the player"};
      break;
    case Script::Login::SdkFailure:
      result.failure = StoreFailure{true, script_.failureCode, script_.failureMessage};
      break;
    case Script::Login::OtherFailure:
      result.failure = StoreFailure{false, 0, script_.failureMessage};
      break;
  }
  AnswerFromAnotherThread([&] { done(std::move(result)); });
}

void StandInStoreSdk::FetchProfile(std::function<void(StoreProfileResult)> done) {
  Record("FetchProfile");
  StoreProfileResult result;
  bool signedIn;
  {
    // Copies the flag so that the lock is released before the callback runs.
    std::lock_guard lock(mutex_);
    signedIn = signedIn_;
  }
  // Checked before profileFails, so without a login the failure is of the SDK's kind even when the
  // script says "profile=fail".
  if (!signedIn) {
    result.failure = StoreFailure{true, 0, "no player is signed in"};
  } else if (script_.profileFails) {
    result.failure = StoreFailure{false, 0, "the profile could not be fetched"};
  } else {
    result.profileJson = script_.profileJson;
  }
  AnswerFromAnotherThread([&] { done(std::move(result)); });
}

void StandInStoreSdk::LogoutLogin() {
  Record("LogoutLogin");
  std::lock_guard lock(mutex_);
  // Only the flag is cleared; LastAccessToken still returns the token of the last login.
  signedIn_ = false;
}

void StandInStoreSdk::InitAntiAddiction(const AntiAddictionConfig& config,
                                        std::function<void(int code)> onResult,
                                        std::function<void(std::string)> onError) {
  Record(fmt::format("InitAntiAddiction {} {:d} {:d} {:d}", config.gameIdentifier, config.useTimeLimit,
                     config.usePaymentLimit, config.showSwitchAccount));
  // A second call replaces both callbacks, and later start-ups report to the new ones only.
  onResult_ = std::move(onResult);
  onError_ = std::move(onError);
}

void StandInStoreSdk::StartupAntiAddiction(bool useStoreLogin, std::string_view userIdentifier) {
  Record(fmt::format("StartupAntiAddiction {:d} {}", useStoreLogin, userIdentifier));
  if (!onResult_) return;  // not initialised: a real kit reports nothing either
  // All codes and errors of one start-up come from a single thread, so they arrive one after
  // another, and all before this call returns.
  AnswerFromAnotherThread([this] {
    for (int code : script_.addictionCodes)
      onResult_(code);
    if (onError_) {
      for (const std::string& error : script_.addictionErrors)
        onError_(error);
    }
  });
}

void StandInStoreSdk::EnterGame() {
  Record("EnterGame");
}

void StandInStoreSdk::LeaveGame() {
  Record("LeaveGame");
}

void StandInStoreSdk::LogoutAntiAddiction() {
  Record("LogoutAntiAddiction");
}

}  // namespace lua
