#include "engine/object.h"

#include <vector>

namespace engine {

namespace detail {
constinit const Slot* slotData = nullptr;
constinit std::uint32_t slotCount = 0;
constinit std::uint64_t endings = 0;
}  // namespace detail

namespace {

// The process-wide slot table. A slot's generation moves on when its object dies, so every handle made
// before reads as empty from then on, even after the slot is reused. Main thread only.
struct SlotTable {
  std::vector<detail::Slot> slots{detail::Slot{}};  // slot 0 stays empty: the empty handle
  std::vector<std::uint32_t> free;
  std::size_t live = 0;
  std::uint64_t released = 0;

  Handle Acquire(Object* object) {
    std::uint32_t index;
    if (!free.empty()) {
      index = free.back();
      free.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots.size());
      slots.push_back(detail::Slot{});
      detail::slotData = slots.data();  // the array may have moved
      detail::slotCount = static_cast<std::uint32_t>(slots.size());
    }
    slots[index].object = object;
    ++live;
    return Handle{index, slots[index].generation};
  }

  void Release(Handle handle) {
    if (handle.slot == 0 || handle.slot >= slots.size()) return;
    detail::Slot& slot = slots[handle.slot];
    if (slot.generation != handle.generation) return;
    slot.object = nullptr;
    if (++slot.generation == 0) slot.generation = 1;  // generation 0 is never handed out
    free.push_back(handle.slot);
    --live;
    ++released;
    ++detail::endings;
  }
};

SlotTable& Table() {
  static SlotTable* table = new SlotTable();  // outlives every static object that may hold a Ref
  return *table;
}

}  // namespace

Object::Object() : handle_(Table().Acquire(this)) {}

Object::~Object() {
  Table().Release(handle_);
}

std::size_t Object::LiveCount() {
  return Table().live;
}

std::uint64_t Object::DestroyedCount() {
  return Table().released;
}

}  // namespace engine
