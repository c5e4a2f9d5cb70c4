#include "engine/button.h"

namespace engine {

bool Button::Click() {
  if (!interactable || !IsActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

void Button::OnPointerDown(const PointerEventData& press) {
  pressPosition = press.localPosition;
}

void Button::OnPointerUp(const PointerEventData& release) {
  // A release off the button takes the press back, as on a phone.
  if (release.inside) Click();
}

}  // namespace engine
