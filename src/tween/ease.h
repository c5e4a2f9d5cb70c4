#pragma once
// Easing curves: how the share of a tween's time that has passed maps to the share of the way covered.
//
// The curves are tweeny's; a tween asks for the eased share (0 at the start, 1 at the end) and moves
// every kind of value the same way, from + (to - from) * eased, so a colour, a position and a volume
// follow one curve alike.

#include <cstdint>
#include <string_view>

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

// The eased share of the way at `progress` (the share of the time, clamped to 0..1).
float Eased(Ease ease, float progress);

// The value `eased` of the way from `from` to `to`, for floats and glm vectors alike.
template <class T>
T Between(const T& from, const T& to, float eased) {
  return (to - from) * eased + from;
}

}  // namespace tween
