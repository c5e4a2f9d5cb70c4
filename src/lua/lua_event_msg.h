#pragma once
// The record of a Lua-range event that carries text (version info, download progress, validation and
// authentication results, and whatever scripts send through SendLuaEventMsg).

#include <cstdint>
#include <string>

#include "framework/msg_base.h"

namespace lua {

class LuaEventMsg : public framework::MsgBase {
 public:
  std::string content;

  LuaEventMsg(std::uint16_t tmpID, std::string tmpContent) : MsgBase(tmpID), content(std::move(tmpContent)) {}
};

}  // namespace lua
