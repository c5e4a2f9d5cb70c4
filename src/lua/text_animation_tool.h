#pragma once
// Rolls a number shown in a text element from one value to another, one step every tenth of a second of
// game time, the way a score or a reward counts up.
//
// Each AddAction starts an independent roll, a routine of this component, so several rolls run side by
// side (on one object too: the later write of a frame stands). The arithmetic is 32-bit float
// throughout, as the values scripts compare against were made that way:
//   result = startScore, changeSpeed = durTime / 0.1f, delta = (endScore - startScore) / changeSpeed;
//   while (changeSpeed > index): result += delta, show result, wait 0.1 s, ++index;
//   then show endScore.
// The first step runs inside AddAction, so a roll of 1 s shows ten values, the first at once, and the
// exact end value 1 s after the call; the start value itself is never shown, and a duration of 0 or less
// shows the end value at once. A text is `value` in fixed-point notation with digitNum decimals (clamped
// to 0..99) and "." as the decimal separator.
//
// A target destroyed during a roll gets no more text; the roll runs out quietly. The rolls belong to the
// component: destroying it or deactivating its object stops them, and each text keeps the value shown
// last. A target that lives but has no Text ends its roll with an error line. Main thread only.

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/registry.h"
#include "engine/routine.h"

namespace lua {

class TextAnimationTool : public engine::Component {
  ENGINE_COMPONENT(TextAnimationTool)

 public:
  // Starts a roll on `obj`'s Text and returns after its first step.
  void AddAction(engine::GameObject& obj, float startScore, float endScore, float durTime,
                 std::int32_t digitNum);

  // `value` with `digitNum` decimals, as a roll shows it.
  static std::string Format(float value, std::int32_t digitNum);

 private:
  // The step as the arithmetic counts it (the 32-bit float nearest to a tenth) and as the clock waits
  // it: a tenth of a second of game time, so that four frames of 0.025 s make one step.
  static constexpr float kStep = 0.1f;
  static constexpr double kStepSeconds = 0.1;

  static engine::Routine Roll(engine::Ref<engine::GameObject> obj, float startScore, float endScore,
                              float durTime, std::int32_t digitNum);
};

}  // namespace lua
