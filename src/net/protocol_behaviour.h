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
#include "lua/script_carrier.h"
#include "script/function.h"
#include "script/table.h"

namespace net {

// getModuleID, getMsgID and getNoticeID(name).
using NameSignature = std::int32_t(std::string);

class ProtocolBehaviour : public lua::ScriptCarrier<ProtocolBehaviour, engine::Component, NameSignature,
                                                    NameSignature, NameSignature> {
  ENGINE_COMPONENT(ProtocolBehaviour)
  using NameFunction = script::Function<NameSignature>;
  enum NameFunctionIndex : std::size_t { kGetModuleID, kGetMsgID, kGetNoticeID };

 public:
  static ProtocolBehaviour* Instance() { return instance_; }

  std::string errorMsg;

  ProtocolBehaviour()
      : ScriptCarrier(0, {"getModuleID", "getMsgID", "getNoticeID"}, lua::MissingScript::kThrown) {}
  ~ProtocolBehaviour() override;
  auto InjectionLists() { return std::tie(); }

  // Becomes the live component and binds the script, keeping a failure in errorMsg.
  void Awake() override;
  // Logs a kept failure, then the class's tick.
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
