#include "tween/runner.h"

#include <algorithm>
#include <utility>

#include "engine/engine.h"
#include "engine/guard.h"

namespace tween {

namespace {

std::uint64_t lastId = 0;  // main thread only; ids are unique across engines, so an old handle finds nothing

// One runner per engine. The frame service owns it; the weak reference expires with the engine.
struct EngineRunner {
  engine::Engine* engine;
  std::weak_ptr<Runner> runner;
};
std::vector<EngineRunner> runners;  // main thread only

}  // namespace

Runner* Runner::ForCurrentEngine(bool create) {
  engine::Engine* engine = engine::Engine::CurrentOrNull();
  if (!engine) return nullptr;
  std::erase_if(runners, [](const EngineRunner& r) { return r.runner.expired(); });
  for (const EngineRunner& r : runners)
    if (r.engine == engine) return r.runner.lock().get();
  if (!create) return nullptr;
  auto runner = std::make_shared<Runner>(*engine);
  runners.push_back({engine, runner});
  engine->AddFrameService([runner] { runner->Advance(); });
  return runner.get();
}

Tween Runner::Start(std::unique_ptr<Track> track, double duration) {
  Step step;
  step.track = std::move(track);
  step.timing.duration = duration;
  return Start(std::move(step));
}

Tween Runner::Start(FloatField field, double duration) {
  Step step;
  step.field = field;
  step.timing.duration = duration;
  return Start(std::move(step));
}

Tween Runner::Start(Step step) {
  Entry entry;
  entry.id = ++lastId;
  entry.stepStart = engine_.Time();
  entry.steps.push_back(std::move(step));
  entry.Enter();
  (advancing_ ? incoming_ : entries_).push_back(std::move(entry));
  return Tween(lastId);
}

void Runner::Entry::Enter() {
  Step& step = steps[current];
  timing = step.timing;
  track = step.track.get();
  to = step.field.to;
  field = nullptr;
  seenAt = UINT64_MAX;  // a new target: looked up on its first use
  Refresh();
}

void Runner::Entry::Refresh() {
  const bool inlined = !dead && !track && timing.begun && !steps[current].field.snapping;
  inlineField = inlined ? field : nullptr;
}

bool Runner::Recheck(Entry& entry) {
  const std::uint64_t endings = engine::Object::EndingCount();
  if (entry.seenAt != endings) {
    entry.seenAt = endings;
    entry.ownerLive = !entry.hasOwner || Live(entry.owner);
    const FloatField& field = entry.steps[entry.current].field;
    entry.field = entry.track ? nullptr : field.locate(field.target);
    entry.Refresh();
  }
  return entry.ownerLive;
}

bool Runner::Begin(Entry& entry) {
  if (!Recheck(entry)) return false;
  if (entry.track) return entry.track->Begin();
  if (!entry.field) return false;
  entry.from = *entry.field;
  return true;
}

bool Runner::Write(Entry& entry, float eased, bool end) {
  if (!Recheck(entry)) return false;
  if (entry.track) return entry.track->Apply(eased, end);
  if (!entry.field) return false;
  const float value = end ? entry.to : Between(entry.from, entry.to, eased);
  *entry.field = entry.steps[entry.current].field.snapping ? Snapped(value) : value;
  return true;
}

void Runner::SetOwner(Entry& entry, engine::Ref<engine::Component> owner) {
  entry.owner = owner;
  entry.hasOwner = static_cast<bool>(owner.GetHandle());
  entry.seenAt = UINT64_MAX;  // the pass looks at the owner before the tween's next write
  entry.Refresh();
}

Runner::Entry* Runner::Find(std::uint64_t id) {
  if (id == 0) return nullptr;
  // The newest first: a tween is mostly set up right after it started.
  for (auto* list : {&incoming_, &entries_})
    for (auto it = list->rbegin(); it != list->rend(); ++it)
      if (it->id == id) return it->dead ? nullptr : &*it;
  return nullptr;
}

void Runner::Kill(Entry& entry) {
  if (entry.dead) return;
  entry.dead = true;
  entry.inlineField = nullptr;
  ++deadCount_;
}

std::size_t Runner::ActiveCount() const {
  std::size_t count = 0;
  for (const auto* list : {&entries_, &incoming_})
    for (const Entry& entry : *list)
      if (!entry.dead) ++count;
  return count;
}

void Runner::Advance() {
  const double now = engine_.Time();
  advancing_ = true;
  // entries_ does not grow during the pass (new tweens wait in incoming_), so an index stays valid. A
  // getter or setter of a float tween may throw: that tween ends, logged, and the pass goes on after it.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!engine::Guarded([&] { AdvanceFrom(i, now); })) Kill(entries_[i]);
  }
  advancing_ = false;
  for (Entry& entry : incoming_)
    entries_.push_back(std::move(entry));
  incoming_.clear();
  if (deadCount_ > 0) {
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    deadCount_ = 0;
  }
}

void Runner::AdvanceFrom(std::size_t& index, double now) {
  // Read once: the list does not change during the pass, which the compiler cannot know across the
  // general path's calls.
  Entry* const entries = entries_.data();
  const std::size_t count = entries_.size();
  for (std::size_t i = index; i < count; ++i) {
    Entry& entry = entries[i];
    // Most tweens, most frames: a field on its way, nothing ended anywhere since the last look. A step
    // that has begun is never before its start (the clock does not go back), and local / duration
    // lies in [0, 1) here: the curve needs no clamping.
    if (entry.inlineField && entry.seenAt == engine::Object::EndingCount()) {
      const double local = now - entry.stepStart - entry.timing.delay;
      if (local < entry.timing.duration) {
        const float share = static_cast<float>(local / entry.timing.duration);
        *entry.inlineField = Between(entry.from, entry.to, EasedShare(entry.timing.ease, share));
        continue;
      }
    }
    index = i;  // where the pass goes on should this tween throw
    AdvanceOne(i, now);
  }
  index = count;
}

void Runner::AdvanceOne(std::size_t index, double now) {
  Entry& entry = entries_[index];
  if (entry.dead) return;
  if (!Recheck(entry)) return Kill(entry);
  const Timing& timing = entry.timing;
  const double local = now - entry.stepStart - timing.delay;
  if (local < 0) return;
  if (timing.begun && local < timing.duration) {
    if (!Write(entry, EasedShare(timing.ease, static_cast<float>(local / timing.duration)), false))
      Kill(entry);
    return;
  }
  AdvanceEntry(index, now);
}

void Runner::AdvanceEntry(std::size_t index, double now) {
  // One frame may finish a step and carry on with the next, with the time left over.
  for (;;) {
    Entry& entry = entries_[index];
    if (entry.dead) return;
    Timing& timing = entry.timing;
    const double local = now - entry.stepStart - timing.delay;
    if (local < 0) return;
    if (!timing.begun) {
      if (!Begin(entry)) return Kill(entry);
      timing.begun = true;
      entry.Refresh();
    }
    const bool end = !(timing.duration > 0) || local >= timing.duration;
    const float eased = end ? 1.0f : EasedShare(timing.ease, static_cast<float>(local / timing.duration));
    if (!Write(entry, eased, end)) return Kill(entry);
    if (!end) return;
    entry.stepStart += timing.delay + std::max(0.0, timing.duration);
    // Moved out first: the callback may add callbacks or steps to this very tween.
    auto done = std::move(entry.steps[entry.current].onComplete);
    const bool last = ++entry.current == entry.steps.size();
    if (last) {
      Kill(entry);
    } else {
      entry.Enter();
    }
    if (done) engine::Guarded(done);
    if (last) return;
  }
}

// --- Tween -------------------------------------------------------------------------------------------

namespace {

Runner::Entry* Running(std::uint64_t id) {
  Runner* runner = Runner::ForCurrentEngine(false);
  return runner ? runner->Find(id) : nullptr;
}

}  // namespace

bool Tween::IsActive() const {
  return Running(id_) != nullptr;
}

Tween& Tween::SetEase(Ease ease) {
  if (auto* entry = Running(id_))
    Runner::ChangeTimings(*entry, [ease](Timing& timing) { timing.ease = ease; });
  return *this;
}

Tween& Tween::SetDelay(double seconds) {
  // The first step's delay, while the first step is still to begin.
  auto* entry = Running(id_);
  if (entry && entry->current == 0 && !entry->timing.begun) entry->timing.delay = std::max(0.0, seconds);
  return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
  if (auto* entry = Running(id_)) {
    for (auto& step : entry->steps)
      (step.track ? step.track->snapping : step.field.snapping) = snapping;
    entry->Refresh();
  }
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  auto* entry = Running(id_);
  if (!entry || !callback) return *this;
  auto& slot = entry->steps.back().onComplete;
  if (!slot) {
    slot = std::move(callback);
  } else {
    slot = [first = std::move(slot), second = std::move(callback)] {
      first();
      second();
    };
  }
  return *this;
}

Tween& Tween::SetOwner(const engine::Component* owner) {
  if (auto* entry = Running(id_)) Runner::SetOwner(*entry, const_cast<engine::Component*>(owner));
  return *this;
}

void Tween::Kill() {
  Runner* runner = Runner::ForCurrentEngine(false);
  if (auto* entry = runner ? runner->Find(id_) : nullptr) runner->Kill(*entry);
}

Tween Sequence(Tween first, Tween then) {
  Runner* runner = Runner::ForCurrentEngine(false);
  Runner::Entry* head = runner ? runner->Find(first.Id()) : nullptr;
  Runner::Entry* tail = runner ? runner->Find(then.Id()) : nullptr;
  if (!head || !tail || head == tail || tail->current != 0 || tail->timing.begun) {
    engine::log::Error(
        "tween: cannot sequence these tweens (one has ended, they are the same, or the second has begun)");
    return first;
  }
  tail->steps.front().timing = tail->timing;  // the entry held the current step's timing
  for (auto& step : tail->steps)
    head->steps.push_back(std::move(step));
  tail->steps.clear();
  tail->track = nullptr;
  runner->Kill(*tail);
  if (tail->hasOwner && !head->hasOwner) Runner::SetOwner(*head, tail->owner);
  return first;
}

std::size_t ActiveCount() {
  Runner* runner = Runner::ForCurrentEngine(false);
  return runner ? runner->ActiveCount() : 0;
}

}  // namespace tween
