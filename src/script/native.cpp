#include "script/native.h"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "script/class_info.h"
#include "script/error.h"

namespace script::detail {

namespace {

// A copy of an error text that has no destructor, so that raising the Lua error after it cannot skip
// one. Freed right before the raise; if pushing it fails for lack of memory, the copy leaks, nothing else.
char* CopyText(const char* text) noexcept {
  std::size_t length = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

char* Describe(const NativeFunction& function, const ArgError& error) noexcept {
  try {
    int index = error.Index() - function.ArgumentShift();
    if (function.SelfFirst()) {
      if (index == 1) {
        return CopyText(fmt::format("calling '{}' on bad self ({})", function.Name(), error.what()).c_str());
      }
      --index;
    }
    return CopyText(
        fmt::format("bad argument #{} to '{}' ({})", index, function.Name(), error.what()).c_str());
  } catch (...) {
    return CopyText(error.what());
  }
}

NativeFunction* FunctionOf(lua_State* L) {
  int upvalue = lua_upvalueindex(1);
  if (lua_islightuserdata(L, upvalue)) return static_cast<NativeFunction*>(lua_touserdata(L, upvalue));
  return *static_cast<NativeFunction**>(lua_touserdata(L, upvalue));
}

// The state of the innermost native call in progress, for CallerPlace (main thread only).
lua_State* callingState = nullptr;

// Every C++ object of the call lives and dies inside this function. Returns the number of results, or
// -1 with `*error` set to a malloc'ed message.
int Invoke(lua_State* L, char** error) noexcept {
  NativeScope depth;
  struct Calling {
    lua_State* saved = callingState;
    explicit Calling(lua_State* L) { callingState = L; }
    ~Calling() { callingState = saved; }
  } calling(L);
  NativeFunction* function = FunctionOf(L);
  try {
    return function->Call(L);
  } catch (const ArgError& e) {
    *error = Describe(*function, e);
  } catch (const std::exception& e) {
    *error = CopyText(e.what());
  } catch (...) {
    *error = CopyText("unknown C++ exception");
  }
  return -1;
}

int CollectOwned(lua_State* L) {
  auto** slot = static_cast<NativeFunction**>(lua_touserdata(L, 1));
  NativeScope destroying;
  delete *slot;
  *slot = nullptr;
  return 0;
}

const char kOwnedMetatable[] = "script.OwnedNative";

// Pushes "chunk:line:" of the script that made the call (through a property accessor, when one ran).
void PushWhere(lua_State* L) {
  lua_Debug ar;
  int level = 1;
  if (lua_getstack(L, level, &ar) && lua_getinfo(L, "f", &ar)) {
    bool accessor = lua_tocfunction(L, -1) && IsAccessor(lua_tocfunction(L, -1));
    lua_pop(L, 1);
    if (accessor) ++level;
  }
  luaL_where(L, level);
}

}  // namespace

std::string CallerPlace() {
  lua_State* L = callingState;
  lua_Debug ar;
  // Level 0 is the trampoline; level 1 made the call. lua_getinfo with "Sl" pushes nothing and cannot
  // raise an error, so this is safe between C++ objects.
  if (!L || !lua_getstack(L, 1, &ar) || !lua_getinfo(L, "Sl", &ar) || ar.currentline < 0) return {};
  return std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
}

int Trampoline(lua_State* L) {
  char* error = nullptr;
  int results = Invoke(L, &error);
  if (results >= 0) return results;
  PushWhere(L);
  if (error) {
    lua_pushstring(L, error);
    std::free(error);
  } else {
    lua_pushliteral(L, "not enough memory for an error message");
  }
  lua_concat(L, 2);
  return lua_error(L);
}

void PushNative(lua_State* L, NativeFunction* function) {
  lua_pushlightuserdata(L, function);
  lua_pushcclosure(L, Trampoline, 1);
}

void PushNative(lua_State* L, std::unique_ptr<NativeFunction> function) {
  auto** slot = static_cast<NativeFunction**>(lua_newuserdatauv(L, sizeof(NativeFunction*), 0));
  *slot = function.release();
  if (luaL_newmetatable(L, kOwnedMetatable)) {
    lua_pushcfunction(L, CollectOwned);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
  lua_pushcclosure(L, Trampoline, 1);
}

}  // namespace script::detail
