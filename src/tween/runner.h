#pragma once
// The running tweens of one engine, advanced by one frame service of that engine.
//
// The runner lives inside its frame service, so it goes with the engine. Tweens are kept in the order
// started, and each frame advances them in that order: of two tweens on one value, the later one's
// write stands. Tweens started while the frame's tweens advance (from a completion callback) join after
// the pass and take their first step on the next frame. Internal to the tween module.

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
  void Advance();

  struct Step {
    std::unique_ptr<Track> track;
    Timing timing;                     // of a step still to come; the current one's is the entry's
    std::function<void()> onComplete;  // when this step ends; the last step's ends the tween
  };
  struct Entry {
    // What the frame's pass reads for a tween on its way, together at the front.
    Timing timing;           // of the current step
    double stepStart = 0;    // game time at which the current step's delay began
    Track* track = nullptr;  // steps[current]'s: at hand for the pass, and stable while steps grow
    bool dead = false;
    bool hasOwner = false;
    std::size_t current = 0;  // the step running or waiting
    std::uint64_t id = 0;
    LiveTarget<engine::Component> owner;
    std::vector<Step> steps;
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
  std::size_t ActiveCount() const;

 private:
  // Every tween from `index` on; stops early, at the tween that threw, when a track throws.
  void AdvanceFrom(std::size_t& index, double now);
  // The turns of a tween's life: its beginning, the end of a step, the next step.
  void AdvanceEntry(std::size_t index, double now);

  engine::Engine& engine_;
  std::vector<Entry> entries_;
  std::vector<Entry> incoming_;  // started during a pass
  bool advancing_ = false;
  std::size_t deadCount_ = 0;
};

}  // namespace tween
