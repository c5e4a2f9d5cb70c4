#pragma once
// The standard library as downloaded scripts see it. The scripts arrive as hot updates, so nothing in
// them may break the client or reach past it; what would let them is withheld or narrowed here:
//
//   debug      only traceback and getinfo: the rest rewrites metatables, upvalues and the registry,
//              behind the binding's back (a file handle dressed up as a GameObject, a class's member
//              table swapped), or reads and writes locals of any function
//   load, loadfile, dofile, require of Lua files
//              text only: Lua does not verify bytecode, and a damaged binary chunk corrupts memory,
//              also inside pcall (string.dump may stay: its output can no longer be loaded)
//   os.execute, io.popen
//              gone: they run commands
//   package.loadlib, require of C modules (package.cpath, the all-in-one loader)
//              gone: they load native code
//   os.exit    the application's orderly quit (Application.Quit): the frame loop ends after the frame in
//              progress and the program exits with the code given, after the scene was destroyed
//              (instead of ending the process on the spot, skipping every OnDestroy and the log's end)
//
// Everything else of the standard libraries stays, io's files included.

#include <lua.hpp>

namespace script::detail {

// Narrows the standard libraries of `L`, which are open already. Main thread, while no script runs.
void InstallSandbox(lua_State* L);

}  // namespace script::detail
