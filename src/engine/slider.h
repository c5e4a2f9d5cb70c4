#pragma once
// A UI slider: a value between a minimum and a maximum, with listeners told of every change. A press on
// it sets the value from where the pointer is across the slider (minimum at its left edge, maximum at its
// right), and the value follows the pointer until the press ends.

#include "engine/callbacks.h"
#include "engine/component.h"
#include "engine/pointer_handler.h"

namespace engine {

class Slider final : public Component, public PointerHandler {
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

  void OnPointerDown(const PointerEventData& press) override { Follow(press); }
  void OnPointerMove(const PointerEventData& move) override { Follow(move); }

 private:
  float Clamp(float value) const;
  void Follow(const PointerEventData& pointer);
  float value_ = 0.0f;
  friend void RegisterUiComponents();
};

}  // namespace engine
