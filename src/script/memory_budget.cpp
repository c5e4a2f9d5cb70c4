#include "script/memory_budget.h"

#include <cstdlib>

#include "engine/log.h"
#include "script/native.h"

namespace script::detail {

namespace {

// The system itself is out of memory where no Lua error may be raised: nothing sane can follow.
[[noreturn]] void OutOfSystemMemory() noexcept {
  try {
    engine::log::Error("the Lua environment ran out of memory");
  } catch (...) {
  }
  std::abort();
}

}  // namespace

void* BudgetedAllocate(void* user, void* block, std::size_t oldSize, std::size_t newSize) noexcept {
  auto& budget = *static_cast<MemoryBudget*>(user);
  // For a new block Lua passes the kind of object in oldSize, not a size.
  const std::size_t held = block ? oldSize : 0;
  if (newSize == 0) {
    std::free(block);
    budget.inUse -= held;
    return nullptr;
  }
  if (newSize > held && budget.inUse - held + newSize > budget.limit && MayRefuseMemory()) {
    return nullptr;  // Lua collects all garbage once and retries before it raises the error
  }
  void* moved = std::realloc(block, newSize);
  if (!moved) {
    if (newSize > held) {
      if (MayRefuseMemory()) return nullptr;
      OutOfSystemMemory();
    }
    moved = block;  // Lua counts on a shrinking block never failing: the old block is still good
  }
  budget.inUse = budget.inUse - held + newSize;
  return moved;
}

}  // namespace script::detail
