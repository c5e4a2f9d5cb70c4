#pragma once
// How a line of the script list becomes an asset request of the script cache (HotUpdateTool::
// CacheLuaScript): which cache it fills, and which logical bundle and asset it asks for.

#include <string>
#include <string_view>

namespace hotupdate {

struct ScriptListEntry {
  enum class Kind { LuaScript, Config, Pb };
  Kind kind = Kind::LuaScript;
  std::string bundle;  // the first segment; "LuaScript" for a single-segment entry
  std::string asset;   // the last segment
};

// "Config/" anywhere makes a configuration text; else "Protobuf/" a protocol text; else a script.
ScriptListEntry ParseScriptListEntry(std::string_view entry);

}  // namespace hotupdate
