#pragma once
// The standard library as downloaded scripts see it. The scripts arrive as hot updates, so nothing in
// them may break the client or reach past it; what would let them is withheld or narrowed here:
//
//   io         gone: no script reads or writes a file (the client stores what scripts hand it, in its
//              own folders, through its own tools)
//   os         the clock and the calendar only (clock, time, date, difftime) and exit; execute, getenv,
//              remove, rename, tmpname and setlocale are gone: they run commands, read the environment,
//              touch files or change how the whole process formats numbers
//   os.exit    the application's orderly quit (Application.Quit): the frame loop ends after the frame in
//              progress and the program exits with the code given, after the scene was destroyed
//              (instead of ending the process on the spot, skipping every OnDestroy and the log's end)
//   require, loadfile, dofile
//              through the client's module loaders only (LuaEnv::AddLoader: the script cache), never the
//              file system: package.path and package.searchpath are gone, package.searchers holds the
//              preload table and the loaders the client adds
//   load, loadfile, dofile, require
//              text only: Lua does not verify bytecode, and a damaged binary chunk corrupts memory,
//              also inside pcall (string.dump may stay: its output can no longer be loaded)
//   debug      only traceback and getinfo: the rest rewrites metatables, upvalues, hooks and the
//              registry behind the binding's back (a foreign userdata dressed up as a GameObject, a
//              class's member table swapped, the time limit switched off), or reads and writes locals
//   package.loadlib, require of C modules (package.cpath, the all-in-one loader)
//              gone: they load native code
//
//   coroutine.create, coroutine.wrap
//              the new coroutine carries the time limit's check (call_limit.h)
//
// The rest of the standard libraries (base, string, table, math, utf8, coroutine) stays.

#include <lua.hpp>

namespace script::detail {

// Narrows the standard libraries of `L`, which are open already. Main thread, while no script runs.
void InstallSandbox(lua_State* L);

}  // namespace script::detail
