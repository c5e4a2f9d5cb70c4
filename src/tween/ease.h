#pragma once
// Easing curves: how the share of a tween's time that has passed maps to the share of the way covered.
//
// The curves are tweeny's; a tween asks for the eased share (0 at the start, 1 at the end) and moves
// every kind of value the same way, from + (to - from) * eased, so a colour, a position and a volume
// follow one curve alike.

#include <tweeny/easing.h>

#include <algorithm>
#include <cstdint>

namespace tween {

enum class Ease : std::uint8_t {
  Linear,
  InSine,
  OutSine,  // fast at first, slowing along a quarter sine: sin(t * pi / 2)
  InOutSine,
  InQuad,
  OutQuad,  // the default: a gentle stop, 1 - (1 - t)^2
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
};

// What a tween that names no ease uses.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased share of the way at `progress` (the share of the time, clamped to 0..1). Inline: every
// running tween asks once a frame.
[[gnu::always_inline]] inline float Eased(Ease ease, float progress) {
  using tweeny::easing;
  // tweeny's curves run from a start to an end value; from 0 to 1 they give the eased share itself.
  const float p = std::clamp(progress, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear:
      return easing::linear.run(p, 0.0f, 1.0f);
    case Ease::InSine:
      return easing::sinusoidalIn.run(p, 0.0f, 1.0f);
    case Ease::OutSine:
      return easing::sinusoidalOut.run(p, 0.0f, 1.0f);
    case Ease::InOutSine:
      return easing::sinusoidalInOut.run(p, 0.0f, 1.0f);
    case Ease::InQuad:
      return easing::quadraticIn.run(p, 0.0f, 1.0f);
    case Ease::OutQuad:
      return easing::quadraticOut.run(p, 0.0f, 1.0f);
    case Ease::InOutQuad:
      return easing::quadraticInOut.run(p, 0.0f, 1.0f);
    case Ease::InCubic:
      return easing::cubicIn.run(p, 0.0f, 1.0f);
    case Ease::OutCubic:
      return easing::cubicOut.run(p, 0.0f, 1.0f);
    case Ease::InOutCubic:
      return easing::cubicInOut.run(p, 0.0f, 1.0f);
  }
  return p;
}

// The value `eased` of the way from `from` to `to`, for floats and glm vectors alike.
template <class T>
T Between(const T& from, const T& to, float eased) {
  return (to - from) * eased + from;
}

}  // namespace tween
