#pragma once
// The base of every message record on the bus.
//
// Records belong to their sender, which may reuse one record for many sends; the bus neither copies nor
// keeps them, so a receiver that needs the data after its ProcessEvent returns copies it.

#include <cstdint>
#include <type_traits>

#include "framework/events.h"

namespace framework {

class MsgBase {
 public:
  std::uint16_t msgID = 0;

  MsgBase() = default;
  explicit MsgBase(std::uint16_t id) : msgID(id) {}
  template <class E>
  requires std::is_enum_v<E> MsgBase(E id) : msgID(MsgId(id)) {}
  MsgBase(const MsgBase&) = default;
  MsgBase& operator=(const MsgBase&) = default;
  virtual ~MsgBase() = default;

  // The manager owning msgID: the quotient by 3000, times 3000.
  ManagerID GetManager() const { return ManagerOf(msgID); }
};

}  // namespace framework
