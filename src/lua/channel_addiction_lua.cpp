#include "lua/channel_addiction.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

// The kit's settings and `startup` come from the registry entry.
void BindChannelAddiction() {
  script::Class<ChannelAddiction>("ChannelAddiction")
      .Method("Init", &ChannelAddiction::Init)
      .Method("Startup", &ChannelAddiction::Startup)
      .Method("StartupSuccess", &ChannelAddiction::StartupSuccess);
}

}  // namespace lua
