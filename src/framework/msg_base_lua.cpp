/*
 * Binds the base message record for scripts; one created without an ID gets 0, which falls in
 * GameManager's range.
 */
#include <optional>

#include "framework/lua_bindings.h"
#include "framework/msg_base.h"
#include "script/class.h"

namespace framework {

void BindMsgBase() {
  script::Class<MsgBase>("MsgBase")
      .Factory([](std::optional<std::uint16_t> id) { return MsgBase(id.value_or(0)); })
      .Field("msgID", &MsgBase::msgID)
      .Method("GetManager", &MsgBase::GetManager);
}

}  // namespace framework
