#pragma once
// The time limit of a script call, and the stop that ends one. Scripts are downloaded code: a loop
// without end in one of them must not hang the client, and a stop signal must end the client even while
// a script runs.
//
// Every Lua state of an environment carries a count hook (coroutines inherit it) that looks at the
// clock once every kInstructionsPerCheck instructions, so a call that finishes sooner never reads it.
// A call from the client into Lua (the outermost protected call, native.h's CallSerial) that runs past
// the limit fails with a Lua error naming the script and the line it was stopped at:
//
//   main.lua.txt:3: script call ran past its time limit of 10 s
//
// and after InterruptScripts() (SIGINT, SIGTERM) every call that runs that long ends at once with
//
//   main.lua.txt:3: script call interrupted: the client is stopping
//
// Once a call is ended the hook checks at every instruction until the call returns, so a script that
// catches the error with pcall cannot go on: its next instruction raises it again. Time spent in the
// client's own functions counts as the script's (the limit is longer than an account request's whole
// deadline for that reason). Main thread, except InterruptScripts.

#include <chrono>
#include <lua.hpp>

namespace script {

inline constexpr std::chrono::milliseconds kDefaultCallTimeLimit{10000};

// The limit of every call from now on (the setting scriptCallSeconds); main thread.
void SetCallTimeLimit(std::chrono::milliseconds limit);
std::chrono::milliseconds CallTimeLimit();

// Asks every script call to end: async-signal-safe, any thread. It stays in force for the rest of the
// process, since the client is stopping; ClearScriptInterrupt() takes it back (a test's next case).
void InterruptScripts() noexcept;
void ClearScriptInterrupt() noexcept;

namespace detail {

inline constexpr int kInstructionsPerCheck = 10000;

// Installs the hook on `L` (a new environment's main state); main thread.
void InstallCallLimit(lua_State* L);

}  // namespace detail
}  // namespace script
