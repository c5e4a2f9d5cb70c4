#pragma once
// Update calls in runs: a component class whose instances are many and whose Update is one cheap call
// (a script carrier calling its script's update) names an UpdateBatch, and the engine then lists its
// started instances that take the Update tick in that batch instead of the Update list. The Update
// phase walks the Update list and every batch together, merged by attach order, and hands each run of
// consecutive batch members to the batch's `run` in one call, which updates them one after the other
// without the per-component dispatch of the Update list.
//
// Nothing else changes: every component's Update runs in attach order among all components, Start still
// runs first at the component's place in the Update list, components disabled, deactivated or marked for
// destruction are passed over, and components that take the tick again, or are added, during the phase
// are visited or not exactly as in the Update list. A run is one engine callback: an exception escaping
// a member's Update is logged as any Update's, and the phase goes on with the next member.

#include <cstdint>

#include "engine/component.h"
#include "engine/tick_list.h"

namespace engine {

// The members of one run, handed out in order by Next.
class UpdateRun {
 public:
  // The next member to update, or nullptr when the run is over: the next member is not the next
  // component of the phase (one of another list comes first), or some list gained an entry, after which
  // the engine looks again. Members that do not tick now are passed over.
  Component* Next() {
    while (Component* component = walk_.TakeInRun(additions_))
      if (component->ticking_) return component;
    return nullptr;
  }

  UpdateRun(const UpdateRun&) = delete;
  UpdateRun& operator=(const UpdateRun&) = delete;

 private:
  friend class Engine;
  UpdateRun(TickList::Walk& walk, std::uint64_t limit) : walk_(walk), additions_(TickList::Additions()) {
    walk_.BeginRun(limit);
  }

  TickList::Walk& walk_;
  std::uint64_t additions_;
};

// A class's batch: one static object per class, returned by its Component::Batch().
struct UpdateBatch {
  // Calls Update of every component `run.Next()` gives, in that order, until it gives nullptr.
  void (*run)(UpdateRun& run);
};

}  // namespace engine
