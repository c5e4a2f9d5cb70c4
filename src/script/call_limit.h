#pragma once
// The time limit of a script call, and the stop that ends one. Scripts are downloaded code: a loop
// without end in one of them must not hang the client, and a stop signal must end the client even while
// a script runs.
//
// Running scripts pay nothing for it: a watch thread looks at the call in progress (the outermost
// protected call from the client into Lua, native.h's callSerial) a few times within the limit, and when
// one outlasts it, signals the main thread (ArmSignal), whose handler sets a count hook on the
// environments' main states, as the stand-alone Lua interpreter does for Ctrl-C. Coroutines, which that
// handler cannot find, carry a hook of their own from their creation that checks every
// kInstructionsPerCheck instructions (sandbox.cpp wraps coroutine.create and coroutine.wrap), so code in
// a coroutine runs somewhat slower. A call past the limit fails with a Lua error naming the script and
// the line it was stopped at:
//
//   main.lua.txt:3: script call ran past its time limit of 10 s
//
// and after InterruptScripts() (SIGINT, SIGTERM) every call that runs more than a moment ends with
//
//   main.lua.txt:3: script call interrupted: the client is stopping
//
// Once a call is ended the hook raises its error at every instruction until the call returns, so a
// script that catches it with pcall cannot go on. Time spent in the client's own functions counts as
// the script's (the limit is longer than an account request's whole deadline for that reason). Main
// thread, except InterruptScripts.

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

// The real-time signal the watch thread sends the main thread (its handler is installed with the first
// environment).
int ArmSignal();

namespace detail {

inline constexpr int kInstructionsPerCheck = 10000;

// The hook; it raises the error of the call that was ended.
void CheckCallLimit(lua_State* L, lua_Debug* ar);
// The main state of a new environment, and of one about to close (before lua_close); main thread. The
// first starts the watch thread.
void WatchState(lua_State* L);
void UnwatchState(lua_State* L);
// A new coroutine: its own periodic check.
void WatchCoroutine(lua_State* co);

}  // namespace detail
}  // namespace script
