#include "engine/object.h"

#include <vector>

namespace engine {

namespace {

// The process-wide slot table. A slot's generation moves on when its object dies, so every handle made
// before reads as empty from then on, even after the slot is reused. Main thread only.
struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};

struct SlotTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: the empty handle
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
      slots.push_back(Slot{});
    }
    slots[index].object = object;
    ++live;
    return Handle{index, slots[index].generation};
  }

  void Release(Handle handle) {
    if (handle.slot == 0 || handle.slot >= slots.size()) return;
    Slot& slot = slots[handle.slot];
    if (slot.generation != handle.generation) return;
    slot.object = nullptr;
    if (++slot.generation == 0) slot.generation = 1;  // generation 0 is never handed out
    free.push_back(handle.slot);
    --live;
    ++released;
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

Object* Object::Resolve(Handle handle) {
  const SlotTable& table = Table();
  if (handle.slot == 0 || handle.slot >= table.slots.size()) return nullptr;
  const Slot& slot = table.slots[handle.slot];
  return slot.generation == handle.generation ? slot.object : nullptr;
}

std::size_t Object::LiveCount() {
  return Table().live;
}

std::uint64_t Object::DestroyedCount() {
  return Table().released;
}

}  // namespace engine
