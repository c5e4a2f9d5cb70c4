#include "hotupdate/calculate_tools.h"
#include "hotupdate/register.h"
#include "script/class.h"

namespace hotupdate {

// The time helpers and the script list; the byte copy and the scene records stay on the C++ side, where
// their callers are.
void BindCalculateTools() {
  script::Class<CalculateTools>("CalculateTools")
      .StaticProperty("UnixStartTicks", [] { return CalculateTools::UnixStartTicks(); })
      .Static("ConvertToTicks", [](std::string text) { return CalculateTools::ConvertToTicks(text); })
      .Static("SysTicksToUnixSeconds", &CalculateTools::SysTicksToUnixSeconds)
      .Static("UnixSecondsNow", &CalculateTools::UnixSecondsNow)
      .Static("CurremtMSeconds", &CalculateTools::CurremtMSeconds)
      .Static("ReadLuaScriptList", &CalculateTools::ReadLuaScriptList);
}

}  // namespace hotupdate
