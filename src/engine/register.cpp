/*
 * Passes component registration on to the UI module's own registration function.
 */
#include "engine/register.h"

#include "engine/ui_registration.h"

namespace engine {

void RegisterComponents() {
  RegisterUiComponents();
}

}  // namespace engine
