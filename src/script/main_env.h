#pragma once
// The client's one Lua environment and its owner: made on first use (MsgCenter makes it when the bus
// comes up, and logs "Lua environment created") and then kept, never closed or replaced, until the
// process ends.
//
// Every script-bound component binds into it and holds handles into it for as long as it lives, so
// nothing that runs while the client runs may take it away: a second MsgCenter (a scene with two, or a
// script adding one) finds it open and leaves it as it is. Main thread only.

namespace script {

class LuaEnv;

class MainEnv {
 public:
  // The environment, made now when there is none yet.
  static LuaEnv& Get();
  // Makes the environment when there is none yet; true when this call made it.
  static bool Open();
  // Whether the environment was made.
  static bool Exists();
};

}  // namespace script
