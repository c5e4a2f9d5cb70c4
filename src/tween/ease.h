#pragma once
// Easing curves: how the share of a tween's time that has passed maps to the share of the way covered.
//
// The curves are tweeny's; a tween asks for the eased share (0 at the start, 1 at the end) and moves
// every kind of value the same way, from + (to - from) * eased, so a colour, a position and a volume
// follow one curve alike.

#include <tweeny/easing.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tween {

enum class Ease : std::uint8_t {
  Linear,  // the names scripts use follow this order (kEaseNames in the Lua binding)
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

namespace detail {
// tweeny's curves run from a start to an end value; from 0 to 1 they give the eased share itself.
template <class TweenyCurve>
float Run(float progress) {
  return TweenyCurve::template run<float>(progress, 0.0f, 1.0f);
}
}  // namespace detail

// The eased share of the way at `progress`, which lies in 0..1 already. A switch rather than a call
// through a table of curves: the frame's pass, which eases every running tween, gets the curve inlined,
// and the one branch it takes is the same tween after tween.
[[gnu::always_inline]] inline float EasedShare(Ease ease, float progress) {
  using tweeny::easing;
  switch (ease) {
    case Ease::Linear:
      return detail::Run<easing::linearEasing>(progress);
    case Ease::InSine:
      return detail::Run<easing::sinusoidalInEasing>(progress);
    case Ease::OutSine:
      return detail::Run<easing::sinusoidalOutEasing>(progress);
    case Ease::InOutSine:
      return detail::Run<easing::sinusoidalInOutEasing>(progress);
    case Ease::InQuad:
      return detail::Run<easing::quadraticInEasing>(progress);
    case Ease::OutQuad:
      return detail::Run<easing::quadraticOutEasing>(progress);
    case Ease::InOutQuad:
      return detail::Run<easing::quadraticInOutEasing>(progress);
    case Ease::InCubic:
      return detail::Run<easing::cubicInEasing>(progress);
    case Ease::OutCubic:
      return detail::Run<easing::cubicOutEasing>(progress);
    case Ease::InOutCubic:
      return detail::Run<easing::cubicInOutEasing>(progress);
  }
  return detail::Run<easing::linearEasing>(progress);  // an unknown ease is linear
}

// The eased share of the way at `progress` (the share of the time, clamped to 0..1).
inline float Eased(Ease ease, float progress) {
  return EasedShare(ease, std::clamp(progress, 0.0f, 1.0f));
}

// The value `eased` of the way from `from` to `to`, for floats and glm vectors alike.
template <class T>
T Between(const T& from, const T& to, float eased) {
  return (to - from) * eased + from;
}

}  // namespace tween
