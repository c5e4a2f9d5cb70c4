/*
 * Maps the six range starts to their names for log text.
 */
#include "framework/events.h"

namespace framework {

std::string_view ManagerIDName(ManagerID id) {
  switch (id) {
    case ManagerID::GameManager:
      return "GameManager";
    case ManagerID::UIManager:
      return "UIManager";
    case ManagerID::AudioManager:
      return "AudioManager";
    case ManagerID::AssetManager:
      return "AssetManager";
    case ManagerID::NetManager:
      return "NetManager";
    case ManagerID::LuaManager:
      return "LuaManager";
  }
  // Reached for ID 20000, say: ManagerOf yields 18000, which matches no case.
  return {};
}

}  // namespace framework
