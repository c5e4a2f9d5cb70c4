#pragma once
// The record of a Lua-range event that carries text (version info, download progress, validation and
// authentication results, and whatever scripts send through SendLuaEventMsg). The Lua host receives it;
// the network module and scripts send it, so it lives with the bus's shared records.

#include <cstdint>
#include <string>

#include "framework/msg_base.h"

namespace framework {

class LuaEventMsg : public MsgBase {
 public:
  std::string content;

  LuaEventMsg(std::uint16_t tmpID, std::string tmpContent) : MsgBase(tmpID), content(std::move(tmpContent)) {}
};

}  // namespace framework
