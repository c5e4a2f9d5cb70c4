#pragma once
// Tweens on the engine's game clock: a value of a target moved from where it is to an end value over a
// time, along an easing curve, after an optional delay; two tweens can run one after the other.
//
// Every tween belongs to the engine that was current when it started and advances once per frame, in a
// frame service of that engine (right after the posted actions, before Start and Update), by the game
// time of the frame: under Engine::Step the values at each frame are exact functions of the elapsed
// time. A tween started during a frame counts its time from that frame's clock.
//
// A tween ends when its time is up (its completion callbacks run), when it is killed, when its target
// is destroyed, or when its owner (a component it was tied to with SetOwner) is destroyed; the last
// three run no callback and leave the target with the value last written. A tween never writes to an
// object that is gone or marked for destruction. The engine's end ends its tweens silently.
//
// Main thread only. The starters (MoveTo, FadeTo, ...) are in tween/targets.h.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/component.h"
#include "tween/ease.h"

namespace tween {

// A handle to a running tween; copies name the same tween. A handle of a tween that has ended (or of
// none) is harmless: its setters do nothing and IsActive is false.
class Tween {
 public:
  Tween() = default;

  // Running: waiting out its delay or moving.
  bool IsActive() const;
  explicit operator bool() const { return IsActive(); }

  // The options apply to every step of the tween still to run; set them in the call that starts it,
  // before its first frame (a running step keeps the start value it read).
  Tween& SetEase(Ease ease);
  // Game seconds between the start and the first step's beginning; the start value is read then.
  Tween& SetDelay(double seconds);
  // Rounds the values to whole numbers on the way (off unless asked for).
  Tween& SetSnapping(bool snapping);
  // Runs once when the tween's last step ends (several callbacks run in the order added). A callback
  // may start, sequence or kill tweens; an exception from it is logged and the frame goes on.
  Tween& OnComplete(std::function<void()> callback);
  // Ties the tween to the component that started it: the tween ends, silently, with the component (on
  // its next frame when the component is already gone). nullptr unties it.
  Tween& SetOwner(const engine::Component* owner);
  // Ends the tween where it is; no callback runs.
  void Kill();

  std::uint64_t Id() const { return id_; }
  bool operator==(const Tween&) const = default;

 private:
  friend class Runner;
  explicit Tween(std::uint64_t id) : id_(id) {}
  std::uint64_t id_ = 0;
};

// Plays `then` after `first`: `then`'s steps join `first`'s tween, the first of them beginning (after its
// own delay) where `first` ends, in the same frame, so a sequence loses no time between its steps.
// Returns the sequence, which is `first`'s handle; `then`'s handle names no tween from now on, and its
// callbacks run when its part ends. Refused with an error line (and `first` returned unchanged) when
// either has ended, they are the same tween, or `then` has already begun.
Tween Sequence(Tween first, Tween then);

// Tweens running on the current engine.
std::size_t ActiveCount();

}  // namespace tween
