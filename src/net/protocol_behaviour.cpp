/*
 * Publishes the component and binds its script in Awake, then answers name lookups by passing each
 * name to the matching script function through one shared helper. A failed binding does not escape
 * Awake: its text is stored, and Update logs it.
 */
#include "net/protocol_behaviour.h"

#include <exception>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text_asset.h"
#include "script/error.h"

namespace net {

ProtocolBehaviour::~ProtocolBehaviour() {
  // Compared first because a later component may have taken over instance_ in its Awake.
  if (instance_ == this) instance_ = nullptr;
}

void ProtocolBehaviour::Awake() {
  instance_ = this;
  try {
    BindScript();
  } catch (const std::exception& e) {
    // A binding that failed halfway may have set some functions; dropping them all keeps Ready
    // from reporting a half-bound script.
    script_.DropFunctions();
    errorMsg = std::string("----------------------外层catch") + e.what() + "------------------------------";
  }
}

void ProtocolBehaviour::Update() {
  if (!errorMsg.empty()) engine::log::Error(errorMsg);
  lua::TickClass<ProtocolBehaviour>();
}

void ProtocolBehaviour::OnDestroy() {
  ReleaseScript();
  if (instance_ == this) instance_ = nullptr;
}

std::int32_t ProtocolBehaviour::Call(const NameFunction& function, const char* name,
                                     std::string_view argument) {
  // The name serves only the error text; the caller has already picked the function.
  if (!function) throw script::Error(std::string("the protocol script has no ") + name);
  return function(std::string(argument));
}

std::int32_t ProtocolBehaviour::GetModuleID(std::string_view moduleName) const {
  return Call(script_.Callback<kGetModuleID>(), "getModuleID", moduleName);
}

std::int32_t ProtocolBehaviour::GetMsgID(std::string_view msgName) const {
  return Call(script_.Callback<kGetMsgID>(), "getMsgID", msgName);
}

std::int32_t ProtocolBehaviour::GetNoticeID(std::string_view noticeName) const {
  return Call(script_.Callback<kGetNoticeID>(), "getNoticeID", noticeName);
}

}  // namespace net
