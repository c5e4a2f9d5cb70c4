#include "engine/object.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindObject() {
  // The one member that answers for a destroyed object instead of raising an error.
  Class<engine::Object>("Object").Method("IsAlive", [](lua_State* L) {
    const detail::ClassInfo* info = nullptr;
    detail::Box* box = detail::ToBox(L, 1, &info);
    return box && info->engineObject && engine::Object::Resolve(box->handle) != nullptr;
  });
}

}  // namespace script
