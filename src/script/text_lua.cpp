#include "engine/text.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindText() {
  // text, color (a Color) and fontSize come from the registry.
  Class<engine::Text>("Text");
}

}  // namespace script
