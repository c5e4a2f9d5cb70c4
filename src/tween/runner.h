#pragma once
// The running tweens of one engine, advanced by one frame service of that engine.
//
// The runner lives inside its frame service, so it goes with the engine. Tweens are kept in the order
// started, and each frame advances them in that order: of two tweens on one value, the later one's
// write stands. Tweens started while the frame's tweens advance (from a completion callback) join after
// the pass and take their first step on the next frame. Internal to the tween module.
//
// The pass is built for its common case, a float field on its way in a frame in which nothing ended
// anywhere: such a tween is written inline from the entry alone (no call through the track or the
// curve, no handle resolved). Everything else (a delay, a step's beginning or end, a track, snapping, an
// object marked or dead since the last look) takes the general path, tween by tween.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "tween/track.h"
#include "tween/tween.h"

namespace engine {
class Engine;
}

namespace tween {

class Runner {
 public:
  // The runner of the current engine, made (with its frame service) on first use; nullptr when no
  // engine is running and `create` is false.
  static Runner* ForCurrentEngine(bool create);

  explicit Runner(engine::Engine& engine) : engine_(engine) {}

  Tween Start(std::unique_ptr<Track> track, double duration);
  Tween Start(FloatField field, double duration);
  void Advance();

  struct Step {
    std::unique_ptr<Track> track;  // nullptr: the step moves `field`
    FloatField field;
    Timing timing;                     // of a step still to come; the current one's is the entry's
    std::function<void()> onComplete;  // when this step ends; the last step's ends the tween
  };
  struct Entry {
    // What the frame's pass reads for a tween on its way, together at the front.
    double stepStart = 0;  // game time at which the current step's delay began
    Timing timing;         // of the current step
    // The current step's field, when the pass may write it inline (a field step that has begun, without
    // snapping, of a live tween), as found at `seenAt`; else nullptr.
    float* inlineField = nullptr;
    std::uint64_t seenAt = UINT64_MAX;  // EndingCount when `field` and the owner were last looked at
    float from = 0, to = 0;             // of the current field step
    // The rest.
    float* field = nullptr;  // the current field step's field as found at `seenAt` (nullptr: gone)
    Track* track = nullptr;  // steps[current]'s (nullptr for a field): stable while steps grow
    bool dead = false;
    bool hasOwner = false;
    bool ownerLive = true;    // as found at `seenAt`
    std::size_t current = 0;  // the step running or waiting
    std::uint64_t id = 0;
    engine::Ref<engine::Component> owner;
    std::vector<Step> steps;

    // Makes steps[current] the step under way, its target to be looked up afresh.
    void Enter();
    // Sets inlineField from the entry's state.
    void Refresh();
  };
  // The running tween of `id`, or nullptr.
  Entry* Find(std::uint64_t id);
  // Changes the timing of every step of `entry` still to run (the current one included).
  template <class Change>
  static void ChangeTimings(Entry& entry, Change change) {
    change(entry.timing);
    for (std::size_t i = entry.current + 1; i < entry.steps.size(); ++i)
      change(entry.steps[i].timing);
  }
  void Kill(Entry& entry);
  // Unties (nullptr) or ties the tween to an owner.
  static void SetOwner(Entry& entry, engine::Ref<engine::Component> owner);
  std::size_t ActiveCount() const;

 private:
  Tween Start(Step step);
  // Every tween from `index` on; stops early, at the tween that threw, when a track throws.
  void AdvanceFrom(std::size_t& index, double now);
  // One tween, by the general path.
  void AdvanceOne(std::size_t index, double now);
  // The turns of a tween's life: its beginning, the end of a step, the next step.
  void AdvanceEntry(std::size_t index, double now);
  // Brings `field` and `ownerLive` up to the current EndingCount; false when the owner is gone.
  static bool Recheck(Entry& entry);
  // The current step's beginning (reads the start value) and its value `eased` of the way (the end
  // value exactly when `end`); false when the target or the owner is gone.
  static bool Begin(Entry& entry);
  static bool Write(Entry& entry, float eased, bool end);

  engine::Engine& engine_;
  std::vector<Entry> entries_;
  std::vector<Entry> incoming_;  // started during a pass
  bool advancing_ = false;
  std::size_t deadCount_ = 0;
};

}  // namespace tween
