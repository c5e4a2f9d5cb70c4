#pragma once
// The Lua environment's allocator, which keeps the scripts within a memory budget.
//
// Downloaded scripts must not be able to take the process down by allocating without end. Past the
// budget the allocator refuses, and Lua raises its memory error ("not enough memory") in the script: the
// step in progress fails like any other script error and the client goes on. It refuses only where that
// error can unwind safely (detail::MayRefuseMemory, native.h); elsewhere the allocation is granted over
// budget, so the budget is a bound the scripts cannot pass by more than one native call's worth.

#include <cstddef>

namespace script::detail {

struct MemoryBudget {
  std::size_t limit = 0;  // bytes
  std::size_t inUse = 0;  // bytes the environment holds now
};

// lua_Alloc over malloc, with `budget` (a MemoryBudget*) as its user data.
void* BudgetedAllocate(void* budget, void* block, std::size_t oldSize, std::size_t newSize) noexcept;

}  // namespace script::detail
