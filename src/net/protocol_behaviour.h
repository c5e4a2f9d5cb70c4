#pragma once
// Holds the protocol script, which turns the module and message names of the scripts' requests into the
// numeric IDs of the game frames ("getModuleID", "getMsgID", "getNoticeID").
//
// A failure while the script is set up is kept and written to the log every frame for as long as the
// component lives; the name functions then stay unset and requests cannot be resolved (Ready is false).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/registry.h"
#include "lua/script_instance.h"
#include "script/function.h"
#include "script/table.h"

namespace net {

class ProtocolBehaviour : public engine::Component {
  ENGINE_COMPONENT(ProtocolBehaviour)
  using NameFunction = script::Function<std::int32_t(std::string)>;
  enum NameFunctionIndex : std::size_t { kGetModuleID, kGetMsgID, kGetNoticeID };
  lua::ScriptInstance<std::int32_t(std::string), std::int32_t(std::string), std::int32_t(std::string)>
      script_{0, {"getModuleID", "getMsgID", "getNoticeID"}, lua::MissingScript::kThrown};

 public:
  static constexpr float GCInterval = 1.0f;
  static inline float lastGCTime = 0.0f;

  static ProtocolBehaviour* Instance() { return instance_; }

  engine::TextAssetRef luaScript;
  script::Table scriptEnv;
  std::string errorMsg;

  ~ProtocolBehaviour() override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // The protocol script's answers; a missing function raises script::Error.
  std::int32_t GetModuleID(std::string_view moduleName) const;
  std::int32_t GetMsgID(std::string_view msgName) const;
  std::int32_t GetNoticeID(std::string_view noticeName) const;
  // True when the script defined getModuleID and getMsgID.
  bool Ready() const { return script_.Callback<kGetModuleID>() && script_.Callback<kGetMsgID>(); }

 private:
  static std::int32_t Call(const NameFunction& function, const char* name, std::string_view argument);

  static inline ProtocolBehaviour* instance_ = nullptr;
};

}  // namespace net
