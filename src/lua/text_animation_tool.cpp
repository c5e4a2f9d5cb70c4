#include "lua/text_animation_tool.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/log.h"
#include "engine/text.h"

namespace lua {

namespace {

// Shows `text` on the live target; false (after an error line) when it lives but has no Text. A target
// that is gone, or going at the end of this frame, takes nothing and is no error.
bool Show(const engine::Ref<engine::GameObject>& obj, const std::string& text) {
  engine::GameObject* target = obj.Get();
  if (!target || target->IsDestroying()) return true;
  auto* label = target->GetComponent<engine::Text>();
  if (!label) {
    engine::log::Error("TextAnimationTool: '{}' has no Text; the roll ends", target->Path());
    return false;
  }
  label->text = text;
  return true;
}

}  // namespace

std::string TextAnimationTool::Format(float value, std::int32_t digitNum) {
  return fmt::format("{:.{}f}", value, std::clamp(digitNum, 0, 99));
}

void TextAnimationTool::AddAction(engine::GameObject& obj, float startScore, float endScore, float durTime,
                                  std::int32_t digitNum) {
  StartRoutine(Roll(&obj, startScore, endScore, durTime, digitNum));
}

engine::Routine TextAnimationTool::Roll(engine::Ref<engine::GameObject> obj, float startScore, float endScore,
                                        float durTime, std::int32_t digitNum) {
  // Every value is a float, so the steps accumulate the rounding the texts are expected to show.
  float result = startScore;
  std::int32_t index = 0;
  const float changeSpeed = durTime / kStep;
  const float delta = (endScore - startScore) / changeSpeed;
  while (changeSpeed > static_cast<float>(index)) {
    result += delta;
    if (!Show(obj, Format(result, digitNum))) co_return;
    co_await engine::Seconds{kStepSeconds};
    ++index;
  }
  Show(obj, Format(endScore, digitNum));
}

}  // namespace lua
