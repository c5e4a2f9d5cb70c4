#include "engine/button.h"

namespace engine {

bool Button::Click() {
  if (!interactable || !IsActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace engine
