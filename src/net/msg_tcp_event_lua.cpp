/*
 * Exposes the request record to scripts; its factory takes an id and an optional text, with a
 * missing text becoming an empty string, and its fields are bound by name.
 */
#include <optional>

#include "net/lua_bindings.h"
#include "net/msg_tcp_event.h"
#include "script/class.h"

namespace net {

void BindMsgTcpEvent() {
  script::Class<MsgTcpEvent>("MsgTcpEvent")
      .Base<framework::MsgBase>()
      .Factory([](std::uint16_t id, std::optional<std::string> content) {
        return MsgTcpEvent(id, content.value_or(""));
      })
      .Field("content", &MsgTcpEvent::content)
      .Field("byteContent", &MsgTcpEvent::byteContent)
      .Field("moduleName", &MsgTcpEvent::moduleName)
      .Field("messageName", &MsgTcpEvent::messageName);
}

}  // namespace net
