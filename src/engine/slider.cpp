/*
 * Pointer positions and direct sets both pass through Clamp before they are stored, and only
 * SetValue notifies.
 */
#include "engine/slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::Clamp(float value) const {
  // std::clamp needs low <= high, so a reversed range is put in order first.
  float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
  value = std::clamp(value, low, high);
  return wholeNumbers ? std::round(value) : value;
}

void Slider::SetValue(float value) {
  float next = Clamp(value);
  if (next == value_) return;
  // Stored before the call, so a listener reading Value() sees the new value.
  value_ = next;
  onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float value) {
  value_ = Clamp(value);
}

void Slider::Follow(const PointerEventData& pointer) {
  if (pointer.elementSize.x <= 0.0f) return;
  const float along = std::clamp(pointer.localPosition.x / pointer.elementSize.x, 0.0f, 1.0f);
  // At 50 across a width of 200, a 0..10 range gives 2.5, or 3 in whole numbers.
  SetValue(minValue + (maxValue - minValue) * along);
}

float Slider::NormalizedValue() const {
  if (maxValue == minValue) return 0.0f;
  return (value_ - minValue) / (maxValue - minValue);
}

}  // namespace engine
