#include "engine/component.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/guard.h"

namespace engine {

namespace {

// Routine frames that were stopped while they were running (a routine stopping itself, or its component
// destroyed from inside it). Their frames are destroyed once no routine step is on the stack any more.
int stepDepth = 0;
// Routine ids are unique in the process (main thread only), which keeps the component small.
unsigned long long lastRoutineId = 0;
std::vector<Routine::handle_type>& Orphans() {
  static std::vector<Routine::handle_type> orphans;
  return orphans;
}

void ReapOrphans() {
  if (stepDepth != 0) return;
  auto& orphans = Orphans();
  while (!orphans.empty()) {
    // The frame leaves the list before it is destroyed, because destructors of its locals may stop
    // routines and enter this function again.
    auto frame = orphans.back();
    orphans.pop_back();
    frame.destroy();
  }
}

// Stops a routine by taking its frame: destroyed now, or, while the routine is inside its own step, once
// no step is on the stack any more.
void ReleaseFrame(Routine::handle_type& slot, bool running) {
  auto frame = std::exchange(slot, {});
  if (running) {
    Orphans().push_back(frame);
  } else {
    frame.destroy();
  }
}

void LogRoutineError(Routine::handle_type frame) {
  if (auto error = frame.promise().error) detail::LogEscaped(error);
}

std::uint64_t CurrentFrame() {
  return Engine::HasCurrent() ? Engine::Current().FrameCount() : 0;
}

}  // namespace

Component::~Component() {
  StopAllRoutines();
  ReapOrphans();
  if (Engine::HasCurrent()) Engine::Current().Unregister(this);
}

Transform& Component::GetTransform() const {
  return owner_->GetTransform();
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->ActiveInHierarchy();
}

void Component::SetTicks(std::uint8_t ticks) {
  ticks_ = ticks & kAllTicks;
  if (Engine::HasCurrent()) Engine::Current().SyncTicks(this);
}

void Component::RefreshTicking() {
  ticking_ = enabledCalled_ && enabled_ && !IsDestroying() && owner_ && owner_->ActiveInHierarchy() &&
             !owner_->IsDestroying();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  RefreshTicking();
  // On an inactive object only the flag changes; Wake runs the hooks once the object becomes
  // active.
  if (!owner_ || !owner_->ActiveInHierarchy() || IsDestroying()) return;
  if (enabled) {
    Wake();
  } else if (enabledCalled_) {
    // Cleared before the hook, so that disabling or sleeping again from inside OnDisable does not
    // run it twice.
    enabledCalled_ = false;
    RefreshTicking();
    Guarded([this] { OnDisable(); });
  }
}

void Component::Wake() {
  if (IsDestroying()) return;
  if (!awoken_) {
    // Set before the call, so a Wake caused by Awake itself cannot run Awake again.
    awoken_ = true;
    Guarded([this] { Awake(); });
  }
  // Awake may have disabled this component or deactivated its object.
  if (enabled_ && !enabledCalled_ && owner_->ActiveInHierarchy() && !IsDestroying()) {
    enabledCalled_ = true;
    RefreshTicking();
    // A component whose Start has already run is not queued when it is enabled again.
    if (!started_ && Engine::HasCurrent()) Engine::Current().QueueStart(this);
    Guarded([this] { OnEnable(); });
  }
}

void Component::Sleep() {
  if (enabledCalled_) {
    enabledCalled_ = false;
    RefreshTicking();
    Guarded([this] { OnDisable(); });
  }
  // Leaving the active hierarchy ends routines even on a disabled component, unlike
  // SetEnabled(false), which lets them go on.
  StopAllRoutines();
}

RoutineId Component::StartRoutine(Routine routine) {
  if (routine.Done()) return {};
  if (!owner_ || !owner_->ActiveInHierarchy()) {
    log::Error("Routine couldn't be started because the game object '{}' is inactive",
               owner_ ? owner_->Name() : std::string());
    return {};  // `routine` is destroyed here, its frame never ran
  }
  RoutineId id{++lastRoutineId};
  // The entry now owns the frame: it must be destroyed exactly once, here or through the orphan
  // list.
  routines_.push_back(RunningRoutine{id, routine.Release(), 0, false});
  if (routines_.size() == 1 && Engine::HasCurrent()) Engine::Current().SyncTicks(this);
  StepRoutine(routines_.size() - 1);
  return id;
}

void Component::StepRoutine(std::size_t index) {
  // The body may start more routines and reallocate routines_, so the frame is copied and the
  // entry is looked up again by index afterwards. Entries must not be compacted during a step, as
  // that could shift the index.
  Routine::handle_type frame = routines_[index].frame;
  routines_[index].running = true;
  routines_[index].lastStep = CurrentFrame();
  Handle self = GetHandle();
  ++stepDepth;
  ++detail::callbackDepth;
  Routine::Innermost(frame).resume();  // exceptions inside the body are caught by its promise
  --detail::callbackDepth;
  --stepDepth;
  if (Object::Resolve(self) == this) {
    RunningRoutine& entry = routines_[index];
    entry.running = false;
    if (entry.frame == frame) {  // not stopped meanwhile
      if (frame.done()) {
        // Emptied before destruction, so a destructor in the frame that stops routines cannot
        // destroy it twice. The error is logged first because it lives in the promise.
        entry.frame = {};
        LogRoutineError(frame);
        frame.destroy();
      }
    }
  }
  // Only the outermost step reaps. If routine 1 starts routine 2, which stops routine 1, depth is
  // still 1 when the inner step returns; the frame goes once the outer one reaches 0.
  ReapOrphans();
}

void Component::PollRoutine(std::size_t index, double now) {
  Routine::handle_type frame = routines_[index].frame;
  routines_[index].running = true;  // an Until condition may stop its own routine
  Handle self = GetHandle();
  bool ready = false;
  ++stepDepth;
  // The condition is caller code, so the component and the entry are checked again afterwards, as
  // in StepRoutine.
  bool asked = Guarded([&] { ready = Routine::Ready(Routine::Innermost(frame), now); });
  --stepDepth;
  if (Object::Resolve(self) != this) {
    ReapOrphans();
    return;
  }
  RunningRoutine& entry = routines_[index];
  entry.running = false;
  if (entry.frame != frame) {
    ReapOrphans();
    return;
  }
  if (!asked) {  // a throwing condition ends its routine like a throwing step
    entry.frame = {};
    frame.destroy();
    return;
  }
  if (ready) StepRoutine(index);
}

void Component::StopRoutine(RoutineId id) {
  for (auto& entry : routines_)
    if (entry.id == id && entry.frame) ReleaseFrame(entry.frame, entry.running);
  ReapOrphans();
}

void Component::StopAllRoutines() {
  for (auto& entry : routines_)
    if (entry.frame) ReleaseFrame(entry.frame, entry.running);
  ReapOrphans();
}

std::size_t Component::RunningRoutineCount() const {
  // Ended entries may still be in the list, so its size would count too many.
  return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(),
                                                [](const RunningRoutine& r) { return bool(r.frame); }));
}

// An entry stopped during its own step is kept while `running` is set, since that step still
// writes to it.
void Component::CompactRoutines() {
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const RunningRoutine& r) { return !r.frame && !r.running; }),
                  routines_.end());
}

}  // namespace engine
