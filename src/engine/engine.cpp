/*
 * Runs the scene frame by frame: Step and Run choose a time delta and hand it to Frame, which
 * moves the clock and then calls the phases in a fixed order. Register, SyncTicks and Unregister
 * keep the tick lists those phases walk, so a component's flags decide where it is visited.
 * Callbacks run through Guarded and may add, disable or destroy objects, so pending work is kept
 * as handles and resolved again just before use. Destroy only marks and queues; RunDestruction
 * frees the objects after the last lifecycle phase. Except for Post, whose queue has a mutex, the
 * state here is unlocked and belongs to the main thread.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/guard.h"
#include "engine/log.h"
#include "engine/run_faults.h"

namespace engine {

namespace detail {

// InCallback() is true while this is above zero, which makes DestroyAll defer its work. A count,
// unlike a flag, lets one callback run inside another.
int callbackDepth = 0;

// Rethrows the exception to learn its type. `error` must hold one, since rethrowing a null
// exception_ptr is undefined. The what() text is reported inside the handler, where the exception
// is still alive.
void LogEscaped(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    ReportFault(FaultKind::Error, LogLevel::Error, std::string_view(e.what()));
  } catch (...) {
    ReportFault(FaultKind::Error, LogLevel::Error, std::string_view("Unknown exception"));
  }
}

}  // namespace detail

namespace {

// A frame that took longer than this (a debugger stop, a blocking request) advances game time by this
// much only, so that fixed steps and timers do not race to catch up.
constexpr double kMaxFrameDelta = 1.0 / 3.0;
// Sums of frame times drift by a few ulps; fifty 0.02 s frames must make fifty fixed steps.
constexpr double kTimeTolerance = 1e-9;

// The clock's epoch is arbitrary, so only differences between two readings mean anything.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Appends handles, not pointers: the callbacks run over the tree later may destroy parts of it,
// and a handle can be checked again before each use.
void CollectTree(GameObject* object, std::vector<Handle>& out) {
  WalkHierarchy(*object, [&out](GameObject& o) {
    out.push_back(o.GetHandle());
    return WalkStep::Descend;
  });
}

}  // namespace

Engine* Engine::current_ = nullptr;

// previous_ is read from current_ before the body replaces it. The destructor puts it back, so
// nested engines must end in the reverse order of their construction.
Engine::Engine() : previous_(current_), startReal_(SteadySeconds()) {
  current_ = this;
}

// current_ stays set until the last line, so OnDestroy calls can still reach this engine through
// Current().
Engine::~Engine() {
  // Objects created by OnDestroy calls get a few more rounds; whatever is left then goes without calls.
  for (int round = 0; round < 4 && !roots_.Empty(); ++round) {
    std::vector<Handle> roots;
    for (const auto& root : roots_)
      roots.push_back(root->GetHandle());
    for (Handle h : roots)
      if (auto* root = static_cast<GameObject*>(Object::Resolve(h))) DestroyTreeNow(root);
  }
  {
    // Taken out of roots_ first, then released one at a time from the back.
    ChildList::Entries left = roots_.TakeAll();
    while (!left.empty())
      left.pop_back();
  }
  pendingDestroy_.clear();
  {
    // Other threads may still be posting, hence the lock; actions left in the queue are dropped
    // without running.
    std::lock_guard lock(postedMutex_);
    posted_.clear();
  }
  current_ = previous_;
}

Engine& Engine::Current() {
  if (!current_) throw std::logic_error("No engine is running");
  return *current_;
}

bool Engine::HasCurrent() {
  return current_ != nullptr;
}

bool Engine::InCallback() {
  return detail::callbackDepth > 0;
}

double Engine::RealtimeSinceStartup() const {
  return SteadySeconds() - startReal_;
}

// A negative delta counts as zero. Run's kMaxFrameDelta does not apply here: on a new engine,
// Step(1.0) runs all fifty fixed steps.
void Engine::Step(double deltaSeconds) {
  Frame(std::max(0.0, deltaSeconds));
}

std::uint64_t Engine::Run(std::optional<std::uint64_t> maxFrames) {
  using Clock = std::chrono::steady_clock;
  if (inFrame_) {
    log::Error("A frame cannot run inside another frame");
    return 0;
  }
  std::uint64_t frames = 0;
  Clock::time_point last = Clock::now();
  Clock::time_point next = last;
  while (!QuitRequested() && (!maxFrames || frames < *maxFrames)) {
    int fps = application_.TargetFrameRate();
    Clock::time_point now = Clock::now();
    // The first frame has no earlier reading to measure from, so it takes one nominal period, or
    // zero when no target rate is set.
    double delta =
        frames == 0 ? (fps > 0 ? 1.0 / fps : 0.0) : std::chrono::duration<double>(now - last).count();
    last = now;
    // Frame() has yet to raise frameCount_, so the coming frame's number is one more. A recorded
    // delta goes through the same cap as a measured one.
    if (frameClock_)
      if (std::optional<double> recorded = frameClock_(frameCount_ + 1)) delta = *recorded;
    Frame(std::min(delta, kMaxFrameDelta));
    ++frames;
    if (fps > 0 && !QuitRequested()) {
      auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      // Deadlines follow from the previous deadline, not from now, so small oversleeps do not add
      // up. At 50 fps with a deadline of 100 ms, a frame ending at 115 ms goes on without sleeping
      // and the next may catch up; one ending at 130 ms is past 120 ms and moves the schedule to
      // 130 ms.
      next += period;
      Clock::time_point after = Clock::now();
      if (next + period < after) next = after;  // far behind: start afresh instead of rushing frames
      std::this_thread::sleep_until(next);
    }
  }
  return frames;
}

namespace {
// The engine whose frame runs on this thread, for AtEndOfThisFrame; null on every other thread.
thread_local Engine* frameOnThisThread = nullptr;
}  // namespace

bool Engine::AtEndOfThisFrame(std::function<void()> action) {
  Engine* engine = frameOnThisThread;
  if (engine == nullptr || !action) return false;
  engine->frameEnds_.push_back(std::move(action));
  return true;
}

// Goes by index and moves each action out before running it, because an action that adds another
// may reallocate the vector.
void Engine::RunFrameEnds() {
  // An action may ask for another; it runs in this pass too.
  for (std::size_t i = 0; i < frameEnds_.size(); ++i) {
    std::function<void()> action = std::move(frameEnds_[i]);
    Guarded(action);
  }
  frameEnds_.clear();
}

void Engine::Frame(double deltaSeconds) {
  if (inFrame_) {  // a frame from inside a frame would walk lists the outer frame is walking
    log::Error("A frame cannot run inside another frame");
    return;
  }
  inFrame_ = true;
  frameOnThisThread = this;
  ++frameCount_;
  ++frameSerial_;
  deltaTime_ = deltaSeconds;
  time_ += deltaSeconds;
  RunPosted();
  RunFrameServices();
  input_.Deliver([this] { return Roots(); }, frameCount_);
  RunStarts();
  RunFixedSteps();
  RunUpdates();
  RunRoutines();
  RunLateUpdates();
  RunDestruction();
  RunFrameEnds();
  // Cleared once the end actions have run, so a later AtEndOfThisFrame call returns false instead
  // of leaving its action for the next frame.
  frameOnThisThread = nullptr;
  CompactTickLists();
  // Removed services are erased only here, so no poll is destroyed while it is running.
  if (servicesHaveHoles_) {
    services_.erase(
        std::remove_if(services_.begin(), services_.end(), [](const auto& s) { return s->removed; }),
        services_.end());
    servicesHaveHoles_ = false;
  }
  inFrame_ = false;
}

void Engine::Post(std::function<void()> action) {
  if (!action) return;
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(action));
}

// Identifiers start at 1, so 0 never names a service.
Engine::FrameServiceId Engine::AddFrameService(std::function<void()> poll) {
  FrameServiceId id = ++nextServiceId_;
  services_.push_back(std::make_unique<FrameService>(FrameService{id, std::move(poll)}));
  return id;
}

void Engine::RemoveFrameService(FrameServiceId id) {
  for (auto& service : services_) {
    if (service->id == id && !service->removed) {
      service->removed = true;
      servicesHaveHoles_ = true;
    }
  }
  if (!inFrame_ && servicesHaveHoles_) {
    services_.erase(
        std::remove_if(services_.begin(), services_.end(), [](const auto& s) { return s->removed; }),
        services_.end());
    servicesHaveHoles_ = false;
  }
}

std::vector<GameObject*> Engine::Roots() const {
  std::vector<GameObject*> roots;
  roots.reserve(roots_.Size());
  for (const auto& root : roots_)
    roots.push_back(root.get());
  return roots;
}

// Works from a snapshot of the roots: one created by an OnDestroy call during the loop survives.
// Destroying one root may also destroy a later one, hence the null check.
void Engine::DestroyAll() {
  std::vector<Handle> roots;
  for (const auto& root : roots_)
    roots.push_back(root->GetHandle());
  bool deferred = inFrame_ || InCallback();
  for (Handle h : roots) {
    auto* root = static_cast<GameObject*>(Object::Resolve(h));
    if (!root) continue;
    if (deferred) {
      Destroy(root);
    } else {
      DestroyTreeNow(root);
    }
  }
  if (!deferred) CompactTickLists();
}

void Engine::AddRoot(std::unique_ptr<GameObject> root) {
  roots_.Append(std::move(root));
}

std::unique_ptr<GameObject> Engine::TakeRoot(GameObject* root) {
  return roots_.Take(root);
}

void Engine::Register(Component* component) {
  component->engineOrder_ = nextOrder_++;
  SyncTicks(component);
}

// Order 0 means not registered, so a second call does nothing and SyncTicks ignores the component
// from then on.
void Engine::Unregister(Component* component) {
  std::uint64_t order = component->engineOrder_;
  if (order == 0) return;
  fixedUpdates_.Remove(order, component);
  updates_.Remove(order, component);
  lateUpdates_.Remove(order, component);
  routineOwners_.Remove(order, component);
  // From the destructor, where the class's Batch() is no longer at hand: every batch (there are few).
  for (auto& batch : batches_)
    batch->members.Remove(order, component);
  component->engineOrder_ = 0;
}

// The returned reference stays valid when batches_ grows, because each entry is boxed.
TickList& Engine::MembersOf(const UpdateBatch* batch) {
  for (auto& known : batches_)
    if (known->batch == batch) return known->members;
  batches_.push_back(std::make_unique<BatchMembers>(BatchMembers{batch, {}}));
  return batches_.back()->members;
}

// Works out every membership afresh from the component's state, so it must be called after ticks_,
// started_ or routines_ changes. For example, a component with only a LateUpdate tick is in the
// fixed, Update and LateUpdate lists until it starts, then in the LateUpdate list alone.
void Engine::SyncTicks(Component* c) {
  std::uint64_t order = c->engineOrder_;
  if (order == 0) return;
  auto list = [c, order](TickList& list, bool listed) {
    if (listed) {
      list.Add(order, c);
    } else {
      list.Remove(order, c);
    }
  };
  list(fixedUpdates_, (c->ticks_ & Component::kFixedUpdateTick) || !c->started_);
  // A batched class's component leaves the Update list for its batch once started: the Update list
  // still runs its Start where it always did.
  const UpdateBatch* batch = c->Batch();
  const bool batched = batch && c->started_ && (c->ticks_ & Component::kUpdateTick);
  list(updates_, ((c->ticks_ & Component::kUpdateTick) || !c->started_) && !batched);
  if (batch) list(MembersOf(batch), batched);
  list(lateUpdates_, c->ticks_ & Component::kLateUpdateTick);
  list(routineOwners_, !c->routines_.empty());
}

void Engine::CompactTickLists() {
  fixedUpdates_.Compact();
  updates_.Compact();
  lateUpdates_.Compact();
  routineOwners_.Compact();
  for (auto& batch : batches_)
    batch->members.Compact();
}

void Engine::QueueStart(Component* component) {
  pendingStart_.push_back(component->GetHandle());
}

void Engine::QueueDestroy(Object* object) {
  pendingDestroy_.push_back(object->GetHandle());
}

// The lock covers only the swap. Actions run without it, so they may call Post themselves; what
// they post waits for the next frame.
void Engine::RunPosted() {
  {
    std::lock_guard lock(postedMutex_);
    posted_.swap(postedRunning_);
  }
  for (auto& action : postedRunning_)
    Guarded(action);
  postedRunning_.clear();
}

void Engine::RunFrameServices() {
  // The count is fixed beforehand, so a service added by a poll is first polled next frame.
  std::size_t count = services_.size();
  for (std::size_t i = 0; i < count; ++i) {
    FrameService* service = services_[i].get();
    if (!service->removed) Guarded(service->poll);
  }
}

// A component that is not ticking now is dropped from the queue, but the fixed and Update lists
// still hold it while unstarted, so either phase can start it later.
void Engine::RunStarts() {
  startsRunning_.swap(pendingStart_);
  for (Handle h : startsRunning_) {
    auto* c = static_cast<Component*>(Object::Resolve(h));
    if (!c || c->started_ || !Ticking(c)) continue;
    StartNow(c);
  }
  startsRunning_.clear();
}

// Runnable this frame: OnEnable ran, enabled on an active object, not marked for destruction.
bool Engine::Ticking(const Component* c) {
#ifdef CLIENT_DEBUG_CHECKS
  assert(c->ticking_ == (c->enabledCalled_ && c->IsActiveAndEnabled() && !c->IsDestroying() &&
                         !c->GetGameObject()->IsDestroying()));
#endif
  return c->ticking_;
}

// started_ is set before the call, so Start runs once even if it throws.
void Engine::StartNow(Component* c) {
  c->started_ = true;
  SyncTicks(c);
  Guarded([c] { c->Start(); });
}

void Engine::RunFixedSteps() {
  // Step times are multiplied out from the count, so rounding does not build up. From zero, a 0.05
  // s frame runs the steps at 0.02 and 0.04; a second one brings time to 0.10 and runs those at
  // 0.06, 0.08 and 0.10.
  while (static_cast<double>(fixedSteps_ + 1) * kFixedStep <= time_ + kTimeTolerance) {
    ++fixedSteps_;
    fixedTime_ = static_cast<double>(fixedSteps_) * kFixedStep;
    fixedUpdates_.ForEach(nextOrder_, [this](Component* c) {
      if (!Ticking(c)) return;
      if (!c->started_) {
        StartNow(c);
        // Start may have disabled or destroyed the component.
        if (!Ticking(c)) return;
      }
      if (c->ticks_ & Component::kFixedUpdateTick) Guarded([c] { c->FixedUpdate(); });
    });
  }
}

void Engine::RunUpdates() {
  auto visit = [this](Component* c) {
    if (!Ticking(c)) return;
    if (!c->started_) {
      StartNow(c);
      if (!Ticking(c)) return;
    }
    if (c->ticks_ & Component::kUpdateTick) Guarded([c] { c->Update(); });
  };
  if (batches_.empty()) return updates_.ForEach(nextOrder_, visit);
  // The Update list and the batches merged by order: the next component of the phase is the first of
  // the lists' next ones; a batch's run goes on while its members come before every other list's.
  const std::uint64_t end = nextOrder_;
  std::uint64_t passed = 0;  // the order of the last entry visited or passed over, in any list
  TickList::Walk list(updates_, end);
  batchWalks_.clear();
  for (;;) {
    while (batchWalks_.size() < batches_.size())  // a batch first used during the phase joins it
      batchWalks_.emplace_back(batches_[batchWalks_.size()]->members, end);
    const std::uint64_t next = list.NextOrder(passed);
    std::size_t first = batchWalks_.size();
    std::uint64_t firstOrder = end, secondOrder = end;
    // Finds the batch with the lowest next order and the runner-up's order. With batches at 3 and
    // 7 and the Update list at 5, the first batch runs its members below min(5, 7) = 5, then the
    // list's 5 is visited, then the second batch goes on from 7.
    for (std::size_t i = 0; i < batchWalks_.size(); ++i) {
      const std::uint64_t order = batchWalks_[i].NextOrder(passed);
      if (order < firstOrder) {
        secondOrder = firstOrder;
        firstOrder = order;
        first = i;
      } else if (order < secondOrder) {
        secondOrder = order;
      }
    }
    if (next < firstOrder) {
      // Set before the visit: a batched component started there moves to its batch's list but gets
      // this frame's Update from `visit`, and its order, already passed, keeps the batch from
      // running it again.
      passed = next;
      visit(list.Take());
    } else if (first < batchWalks_.size()) {
      UpdateRun run(batchWalks_[first], std::min(next, secondOrder));
      Guarded([&] { batches_[first]->batch->run(run); });  // also when a member's Update threw
      passed = batchWalks_[first].Passed(passed);
    } else {
      break;
    }
  }
}

void Engine::RunRoutines() {
  routineOwners_.ForEach(nextOrder_, [this](Component* c) {
    if (c->routines_.empty()) return;
    if (c->IsDestroying() || c->GetGameObject()->IsDestroying()) return;
    Handle self = c->GetHandle();
    // Routines begun during this loop wait for the next frame. CompactRoutines comes after the
    // loop, since it would upset the indices.
    std::size_t routineCount = c->routines_.size();
    for (std::size_t j = 0; j < routineCount; ++j) {
      const Component::RunningRoutine& entry = c->routines_[j];
      if (!entry.frame || entry.running || entry.lastStep == frameCount_) continue;
      c->PollRoutine(j, time_);
      // The routine's step may have destroyed its own component; `c` must not be touched then.
      if (Object::Resolve(self) != c) return;
    }
    c->CompactRoutines();
    if (c->routines_.empty()) SyncTicks(c);
  });
}

void Engine::RunLateUpdates() {
  lateUpdates_.ForEach(nextOrder_, [](Component* c) {
    // Never starts a component: one still unstarted at this point waits for a later frame.
    if (!Ticking(c) || !c->started_) return;
    Guarded([c] { c->LateUpdate(); });
  });
}

void Engine::RunDestruction() {
  // The size is read again each time, so objects that an OnDestroy call queues are destroyed in
  // this same pass. A handle that no longer resolves went earlier, for instance with its parent's
  // tree.
  for (std::size_t i = 0; i < pendingDestroy_.size(); ++i) {
    Object* object = Object::Resolve(pendingDestroy_[i]);
    if (!object) continue;
    if (auto* g = dynamic_cast<GameObject*>(object)) {
      DestroyTreeNow(g);
    } else {
      DestroyComponentNow(static_cast<Component*>(object));
    }
  }
  pendingDestroy_.clear();
}

// Works in whole passes over the tree: flags off, then Sleep, then OnDestroy, then release. Each
// OnDestroy can thus still reach the other objects of the tree.
void Engine::DestroyTreeNow(GameObject* object) {
  std::vector<Handle> tree;
  CollectTree(object, tree);
  object->MarkDestroying();
  // Leave the hierarchy as a deactivation would: every flag off first, then OnDisable and routine stops.
  for (Handle h : tree)
    if (auto* g = static_cast<GameObject*>(Object::Resolve(h))) {
      g->activeInHierarchy_ = false;
      g->RefreshTicking();
    }
  for (Handle h : tree) {
    auto* g = static_cast<GameObject*>(Object::Resolve(h));
    if (!g) continue;
    for (std::size_t i = 0; i < g->components_.size(); ++i)
      g->components_[i]->Sleep();
  }
  for (Handle h : tree) {
    auto* g = static_cast<GameObject*>(Object::Resolve(h));
    if (!g) continue;
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (c->awoken_) Guarded([c] { c->OnDestroy(); });
    }
  }
  std::unique_ptr<GameObject> owned =
      object->parent_ ? object->parent_->children_.Take(object) : TakeRoot(object);
  owned.reset();
}

void Engine::DestroyComponentNow(Component* component) {
  component->SetDestroying();
  component->RefreshTicking();
  component->Sleep();
  if (component->awoken_) Guarded([component] { component->OnDestroy(); });
  GameObject* owner = component->owner_;
  auto& list = owner->components_;
  auto it =
      std::find_if(list.begin(), list.end(), [component](const auto& c) { return c.get() == component; });
  if (it != list.end()) {
    // Moved out before the erase, so the component's destructor runs when the owner's list no
    // longer holds it.
    std::unique_ptr<Component> owned = std::move(*it);
    list.erase(it);
  }
}

// An object already marked is ignored, so it is queued once. The mark takes effect immediately:
// the component stops ticking for the rest of the frame, though its memory stays until the queue
// is drained.
void Destroy(Object* object) {
  if (!object || object->destroying_) return;
  if (auto* g = dynamic_cast<GameObject*>(object)) {
    g->MarkDestroying();
  } else {
    object->SetDestroying();
    static_cast<Component*>(object)->RefreshTicking();
  }
  if (Engine::HasCurrent()) Engine::Current().QueueDestroy(object);
}

}  // namespace engine
