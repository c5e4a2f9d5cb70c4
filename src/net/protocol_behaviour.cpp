#include "net/protocol_behaviour.h"

#include <exception>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text_asset.h"
#include "framework/session.h"
#include "lua/script_binding.h"
#include "script/error.h"

namespace net {

ProtocolBehaviour::~ProtocolBehaviour() {
  if (instance_ == this) instance_ = nullptr;
}

void ProtocolBehaviour::Awake() {
  instance_ = this;
  try {
    script::LuaEnv& env = framework::Session::Instance().LuaEnv();
    scriptEnv = lua::NewScriptEnv(env);
    scriptEnv.Set("self", static_cast<engine::Component*>(this));
    if (!luaScript) throw std::runtime_error("no luaScript to run");
    env.Run(luaScript->Text(), luaScript->Name(), scriptEnv);
    getModuleID_ = lua::Lookup<std::int32_t(std::string)>(scriptEnv, "getModuleID");
    getMsgID_ = lua::Lookup<std::int32_t(std::string)>(scriptEnv, "getMsgID");
    getNoticeID_ = lua::Lookup<std::int32_t(std::string)>(scriptEnv, "getNoticeID");
  } catch (const std::exception& e) {
    getModuleID_.Reset();
    getMsgID_.Reset();
    getNoticeID_.Reset();
    errorMsg = std::string("----------------------外层catch") + e.what() + "------------------------------";
  }
}

void ProtocolBehaviour::Update() {
  if (!errorMsg.empty()) engine::log::Error(errorMsg);
  lua::TickIfDue(lastGCTime, GCInterval, framework::Session::Instance().LuaEnv());
}

void ProtocolBehaviour::OnDestroy() {
  getModuleID_.Reset();
  getMsgID_.Reset();
  getNoticeID_.Reset();
  scriptEnv.Reset();
  if (instance_ == this) instance_ = nullptr;
}

std::int32_t ProtocolBehaviour::Call(const NameFunction& function, const char* name,
                                     std::string_view argument) {
  if (!function) throw script::Error(std::string("the protocol script has no ") + name);
  return function(std::string(argument));
}

std::int32_t ProtocolBehaviour::GetModuleID(std::string_view moduleName) const {
  return Call(getModuleID_, "getModuleID", moduleName);
}

std::int32_t ProtocolBehaviour::GetMsgID(std::string_view msgName) const {
  return Call(getMsgID_, "getMsgID", msgName);
}

std::int32_t ProtocolBehaviour::GetNoticeID(std::string_view noticeName) const {
  return Call(getNoticeID_, "getNoticeID", noticeName);
}

}  // namespace net
