#pragma once
// The bus record of the scripts' network requests (DoAuth, SendRequest, RoleList); the two connect
// requests travel as plain MsgBase records.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/msg_base.h"

namespace net {

class MsgTcpEvent : public framework::MsgBase {
 public:
  std::string content;
  std::vector<std::uint8_t> byteContent;
  std::string moduleName;
  std::string messageName;

  MsgTcpEvent() = default;
  MsgTcpEvent(std::uint16_t id, std::string tmpContent) : MsgBase(id), content(std::move(tmpContent)) {}
};

}  // namespace net
