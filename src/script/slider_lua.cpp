#include "engine/slider.h"
#include "script/class.h"
#include "script/engine_bindings.h"
#include "script/listeners.h"

namespace script {

void BindSlider() {
  // minValue, maxValue and wholeNumbers come from the registry; the value is set through its checks.
  Class<engine::Slider>("Slider")
      .Property("value", &engine::Slider::Value,
                [](engine::Slider& slider, float value) { slider.SetValue(value); })
      .Property("normalizedValue", &engine::Slider::NormalizedValue)
      .Method("SetValueWithoutNotify", &engine::Slider::SetValueWithoutNotify)
      .Property("onValueChanged",
                [](engine::Slider& slider) { return ListenersOf(slider, &engine::Slider::onValueChanged); });
}

}  // namespace script
