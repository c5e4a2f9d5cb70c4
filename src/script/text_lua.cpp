#include "engine/text.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindText() {
  Class<engine::Text>("Text").Field("text", &engine::Text::text).Field("fontSize", &engine::Text::fontSize);
}

}  // namespace script
