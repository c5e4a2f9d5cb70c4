#include "engine/text.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindText() {
  // text and fontSize come from the registry; the colour (a glm::vec4) has no Lua form.
  Class<engine::Text>("Text");
}

}  // namespace script
