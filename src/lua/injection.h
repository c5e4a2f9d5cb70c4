#pragma once
// Values a scene hands to a component's script: each becomes a global of the script's environment.

#include <cstdint>
#include <string>

#include "engine/game_object.h"
#include "engine/object.h"

namespace lua {

// A scene object under a name (LuaInterface, LuaBehaviour, LongPress, ScrollRectBehaviour).
struct Injection {
  std::string name;
  engine::Ref<engine::GameObject> value;
};

// An integer under a name (LuaInterface).
struct NumberInjection {
  std::string name;
  std::int32_t value = 0;
};

// A scene object under a name (LuaDelayAction).
struct InjectionObj {
  std::string name;
  engine::Ref<engine::GameObject> value;
};

// A text under a name (LuaBehaviour).
struct StringInjection {
  std::string name;
  std::string value;
};

}  // namespace lua
