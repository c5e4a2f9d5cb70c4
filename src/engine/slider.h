#pragma once
// A UI slider: a value between a minimum and a maximum, with listeners told of every change.

#include "engine/callbacks.h"
#include "engine/component.h"

namespace engine {

class Slider final : public Component {
  ENGINE_COMPONENT(Slider)
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;  // values round to whole numbers
  Callbacks<float> onValueChanged;

  float Value() const { return value_; }
  // Clamps (and rounds, for whole numbers) `value`; when that changes the value, the listeners hear the
  // new value.
  void SetValue(float value);
  // The same without telling the listeners (scene loading, tweens that report on their own).
  void SetValueWithoutNotify(float value);
  // The value as 0..1 of the range (0 when the range is empty).
  float NormalizedValue() const;

 private:
  float Clamp(float value) const;
  float value_ = 0.0f;
  friend void RegisterUiComponents();
};

}  // namespace engine
