#pragma once
// One step of a tween: what it animates (a track, or a float field) and when (its timing).
//
// A track holds its target by Ref, never by bare pointer, and checks it on every write: once the target
// is destroyed, or marked for destruction this frame, Begin and Apply answer false and the tween ends
// without touching it. The check is a LiveTarget's, which resolves the Ref again only after some object
// somewhere has been marked or has died. The start value is read when the step begins (after its
// delay), so the second step of a sequence starts where the first one left the target.
//
// A value its target keeps as a plain float field (an image's alpha, a rectangle's anchored y) needs no
// track: the step names the field through a FloatField and the runner's pass writes it inline.

#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>

#include "engine/component.h"
#include "engine/game_object.h"
#include "tween/ease.h"

namespace tween {

class Track {
 public:
  virtual ~Track() = default;

  // Reads the start value; false when the target is gone.
  virtual bool Begin() = 0;
  // Writes the value `eased` of the way (the exact end value when `end`); false when the target is gone.
  virtual bool Apply(float eased, bool end) = 0;

  bool snapping = false;  // values rounded to whole numbers on the way
};

// When a step runs and how: kept beside the tween's other state rather than in the track, so that the
// frame's pass reads the timing of every tween from one contiguous list and visits a track only to
// write its value.
struct Timing {
  double delay = 0;     // game seconds between the step's turn and its start
  double duration = 0;  // game seconds; 0 or less jumps to the end on the step's first frame
  Ease ease = kDefaultEase;
  bool begun = false;
};

// The object itself while it is alive and not marked for destruction, else nullptr.
inline engine::GameObject* Live(const engine::Ref<engine::GameObject>& object) {
  engine::GameObject* live = object.Get();
  return live && !live->IsDestroying() ? live : nullptr;
}
// A component is gone as soon as it or its object is marked for destruction.
template <class T>
requires std::is_base_of_v<engine::Component, T> T* Live(const engine::Ref<T>& component) {
  T* live = component.Get();
  if (!live || live->IsDestroying() || live->GetGameObject()->IsDestroying()) return nullptr;
  return live;
}
inline engine::Object* Live(const engine::Ref<engine::Object>& object) {
  engine::Object* live = object.Get();
  if (!live || live->IsDestroying()) return nullptr;
  if (auto* component = dynamic_cast<engine::Component*>(live))
    return component->GetGameObject()->IsDestroying() ? nullptr : live;
  return live;
}

// A Ref and what Live made of it, kept for as long as engine::Object::EndingCount stays where it was
// when Live ran: no object was marked for destruction or died since, so the answer still holds. A frame
// in which nothing ended resolves no handle and reads no flag of the object or of its owner.
template <class T>
class LiveTarget {
 public:
  LiveTarget() = default;
  explicit LiveTarget(engine::Ref<T> ref) : ref_(ref) {}

  // The object while it is alive and not marked for destruction, else nullptr (as Live).
  T* Get() {
    const std::uint64_t endings = engine::Object::EndingCount();
    if (endings != seenAt_) [[unlikely]] {
      live_ = Live(ref_);
      seenAt_ = endings;
    }
    return live_;
  }
  const engine::Ref<T>& Ref() const { return ref_; }

 private:
  engine::Ref<T> ref_;
  T* live_ = nullptr;
  std::uint64_t seenAt_ = UINT64_MAX;  // a count never reached: the first Get resolves
};

// A float its target keeps as a plain field, moved to `to`. `locate` gives the field's address while the
// target is alive and not marked for destruction, else nullptr (LocateField below); the runner asks
// again only when engine::Object::EndingCount has moved, and writes through the address in between,
// which stays valid as long as the target lives.
struct FloatField {
  using Locate = float* (*)(const engine::Ref<engine::Object>& target);
  engine::Ref<engine::Object> target;
  Locate locate = nullptr;
  float to = 0;
  bool snapping = false;
};

// The Locate of the field `Member(T&) -> float&` of a T.
template <class T, auto Member>
float* LocateField(const engine::Ref<engine::Object>& target) {
  T* live = Live(engine::Ref<T>(static_cast<T*>(target.Get())));
  return live ? &Member(*live) : nullptr;
}

inline float Snapped(float value) {
  return std::round(value);
}
template <int N>
glm::vec<N, float> Snapped(const glm::vec<N, float>& value) {
  return glm::round(value);
}

// A value of a target read and written through Get and Set (stateless callables: a plain field access
// compiles to a load and a store).
template <class Target, class Value, auto Get, auto Set>
class PropertyTrack final : public Track {
 public:
  PropertyTrack(engine::Ref<Target> target, Value to) : target_(target), to_(to) {}

  bool Begin() override {
    Target* target = target_.Get();
    if (!target) return false;
    from_ = Get(*target);
    return true;
  }
  bool Apply(float eased, bool end) override {
    Target* target = target_.Get();
    if (!target) return false;
    Value value = end ? to_ : Between(from_, to_, eased);
    Set(*target, snapping ? Snapped(value) : value);
    return true;
  }

 private:
  LiveTarget<Target> target_;
  Value from_{};
  Value to_;
};

}  // namespace tween
