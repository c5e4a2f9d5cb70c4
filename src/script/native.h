#pragma once
// C++ functions callable from Lua. Every one of them runs through one trampoline, which catches every
// C++ exception of the call and raises it as a Lua error only after the call's C++ objects (arguments,
// results, the exception itself) are destroyed: the Lua 5.4 C library raises errors with longjmp, and
// that jump must never cross a live C++ destructor.

#include <lua.hpp>
#include <memory>
#include <string>

namespace script::detail {

class NativeFunction {
 public:
  explicit NativeFunction(std::string name) : name_(std::move(name)) {}
  virtual ~NativeFunction() = default;

  // Reads the arguments from L's stack, runs, pushes the results and returns how many. May throw.
  virtual int Call(lua_State* L) = 0;

  const std::string& Name() const { return name_; }
  // How error messages count arguments: for a member called with ':' stack index 1 is self, and Lua
  // numbers the arguments after it from 1, as it does for its own methods.
  bool SelfFirst() const { return selfFirst_; }
  void SetSelfFirst(bool on) { selfFirst_ = on; }
  int ArgumentShift() const { return shift_; }
  void SetArgumentShift(int shift) { shift_ = shift; }

 private:
  std::string name_;
  bool selfFirst_ = false;
  int shift_ = 0;
};

// Native calls in progress (main thread only). While it is 0, no Lua function is running, so a call into
// Lua from C++ happens at the base level of the main state.
inline int nativeDepth = 0;

// The lua_CFunction of every native closure; upvalue 1 holds the NativeFunction.
int Trampoline(lua_State* L);
// Pushes a closure of `function`, which must outlive the environment (class members do).
void PushNative(lua_State* L, NativeFunction* function);
// Pushes a closure that owns `function`; the function is destroyed when Lua collects the closure.
void PushNative(lua_State* L, std::unique_ptr<NativeFunction> function);

}  // namespace script::detail
