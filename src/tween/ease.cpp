/*
 * Maps a tween's progress to its eased share by choosing one of tweeny's curves. Progress is
 * clamped first, then run through the curve from 0 to 1.
 */
#include "tween/ease.h"

#include <tweeny/easing.h>

#include <algorithm>

namespace tween {

namespace {

// tweeny's curves run from a start to an end value; from 0 to 1 they give the eased share itself.
template <class Curve>
float Share(const Curve&, float progress) {
  // The curve argument serves only to deduce its type; run is called on the type.
  return Curve::template run<float>(progress, 0.0f, 1.0f);
}

}  // namespace

float Eased(Ease ease, float progress) {
  using tweeny::easing;
  // Progress past either end sticks there: 1.2 counts as 1.
  const float p = std::clamp(progress, 0.0f, 1.0f);
  // At p = 0.5, for example, InQuad gives 0.25, OutQuad 0.75 and InCubic 0.125.
  switch (ease) {
    case Ease::Linear:
      return Share(easing::linear, p);
    case Ease::InSine:
      return Share(easing::sinusoidalIn, p);
    case Ease::OutSine:
      return Share(easing::sinusoidalOut, p);
    case Ease::InOutSine:
      return Share(easing::sinusoidalInOut, p);
    case Ease::InQuad:
      return Share(easing::quadraticIn, p);
    case Ease::OutQuad:
      return Share(easing::quadraticOut, p);
    case Ease::InOutQuad:
      return Share(easing::quadraticInOut, p);
    case Ease::InCubic:
      return Share(easing::cubicIn, p);
    case Ease::OutCubic:
      return Share(easing::cubicOut, p);
    case Ease::InOutCubic:
      return Share(easing::cubicInOut, p);
  }
  // Reached only by a value outside the listed enumerators, which then moves linearly.
  return p;
}

}  // namespace tween
