#pragma once
// How a line of the script list becomes an asset request of the script cache (HotUpdateTool::
// CacheLuaScript): which cache it fills, and which logical bundle and asset it asks for.

#include <string>
#include <string_view>

#include "lua/script_cache.h"

namespace hotupdate {

struct ScriptListEntry {
  using Kind = lua::ScriptCache::Kind;
  Kind kind = Kind::LuaScript;  // lua::ScriptCache::KindOf
  std::string bundle;  // the first segment; "LuaScript" for a single-segment entry
  std::string asset;   // the last segment
};

ScriptListEntry ParseScriptListEntry(std::string_view entry);

}  // namespace hotupdate
