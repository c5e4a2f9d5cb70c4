#pragma once
// C++ functions callable from Lua. Every one of them runs through one trampoline, which catches every
// C++ exception of the call and raises it as a Lua error only after the call's C++ objects (arguments,
// results, the exception itself) are destroyed: the Lua 5.4 C library raises errors with longjmp, and
// that jump must never cross a live C++ destructor.

#include <atomic>
#include <cstdint>
#include <lua.hpp>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace script::detail {

// The Lua type of a parameter or result, for the editors' annotations (script/lua_ls.h): a Lua name
// ("integer", "string"), or a C++ type resolved to its exposed class's name when the annotations are
// written (classes may be exposed after the function that names them).
struct LuaType {
  std::string lua;  // empty: resolve `type`
  std::type_index type = typeid(void);
  bool optional = false;
  bool list = false;
};

class NativeFunction {
 public:
  explicit NativeFunction(std::string name) : name_(std::move(name)) {}
  virtual ~NativeFunction() = default;

  // Reads the arguments from L's stack, runs, pushes the results and returns how many. May throw.
  virtual int Call(lua_State* L) = 0;
  // What Call reads (without self) and pushes, as far as the C++ signature tells; nothing for "any".
  virtual std::vector<LuaType> ParamTypes() const { return {}; }
  virtual std::vector<LuaType> ResultTypes() const { return {}; }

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

// The native depth at which the innermost protected region of the binding (a lua_pcall, the compilation
// of a chunk) runs, or -1 outside every one. Only there may the allocator refuse memory past the
// environment's budget: Lua's memory error then unwinds (longjmp) to that region across Lua's own frames
// and plain C functions alone. Anywhere else (C++ code between API calls, a native call in progress, a
// finalizer destroying C++ objects) the jump would skip live C++ destructors, so the memory is granted
// and the next allocation of the script fails instead.
inline int refusableDepth = -1;

// Counts the calls from the client into Lua: each outermost protected region (one that opens while no
// other is open) adds one when it opens and one when it closes, so the count is odd while a call runs
// and each call is a new one, whose time limit starts afresh (call_limit.h). Written by the main thread;
// the time limit's watch thread reads it.
inline std::atomic<std::uint64_t> callSerial{0};
inline void CountCallEdge() {
  callSerial.store(callSerial.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Marks the protected region it spans (main thread only).
class RefusableRegion {
 public:
  RefusableRegion() : saved_(refusableDepth) {
    if (saved_ < 0) CountCallEdge();
    refusableDepth = nativeDepth;
  }
  ~RefusableRegion() {
    refusableDepth = saved_;
    if (saved_ < 0) CountCallEdge();
  }
  RefusableRegion(const RefusableRegion&) = delete;
  RefusableRegion& operator=(const RefusableRegion&) = delete;

 private:
  int saved_;
};

inline bool MayRefuseMemory() {
  return refusableDepth == nativeDepth;
}

// Counts as a native call while it lives: for C++ work that Lua runs outside the trampoline (the
// finalizers that destroy C++ objects), so that no allocation inside it is refused.
class NativeScope {
 public:
  NativeScope() { ++nativeDepth; }
  ~NativeScope() { --nativeDepth; }
  NativeScope(const NativeScope&) = delete;
  NativeScope& operator=(const NativeScope&) = delete;
};

// "FILE:LINE" of the script line whose call into C++ is running (the innermost), or "" when none is or
// the caller is no Lua function: for warnings that name the script's mistake (script/native.cpp).
std::string CallerPlace();

// The lua_CFunction of every native closure; upvalue 1 holds the NativeFunction.
int Trampoline(lua_State* L);
// Pushes a closure of `function`, which must outlive the environment (class members do).
void PushNative(lua_State* L, NativeFunction* function);
// Pushes a closure that owns `function`; the function is destroyed when Lua collects the closure.
void PushNative(lua_State* L, std::unique_ptr<NativeFunction> function);

}  // namespace script::detail
