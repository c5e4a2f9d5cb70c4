#pragma once
// A value of the Lua environment held from C++: an entry in the Lua registry that keeps the value alive
// for as long as the handle lives, released when the handle is dropped.
//
// Copying a handle makes a second registry entry for the same value. A handle that outlives its
// environment (it closed) becomes empty and releases nothing. Main thread only.

#include <lua.hpp>
#include <memory>

namespace script {

namespace detail {
// Shared between an environment and the handles into it; `L` is cleared when the environment closes.
struct Anchor {
  lua_State* L = nullptr;
};
// The anchor of the environment that `L` (its main state or one of its coroutines) belongs to.
const std::shared_ptr<Anchor>& AnchorOf(lua_State* L);
}  // namespace detail

class Reference {
 public:
  Reference() = default;
  // Holds the value at `index` of `L`'s stack (nil holds nothing and makes an empty handle).
  Reference(lua_State* L, int index);
  Reference(const Reference& other);
  Reference(Reference&& other) noexcept;
  Reference& operator=(const Reference& other);
  Reference& operator=(Reference&& other) noexcept;
  ~Reference();

  // True while the handle holds a value and its environment is open.
  bool Valid() const { return ref_ != LUA_NOREF && anchor_ && anchor_->L; }
  explicit operator bool() const { return Valid(); }
  // Releases the value now.
  void Reset();

  // The main state of the environment, or nullptr when the handle is not Valid().
  lua_State* State() const { return Valid() ? anchor_->L : nullptr; }
  // Pushes the value (nil when not Valid()) onto `L`, which must belong to the same environment.
  void Push(lua_State* L) const {
    if (Valid()) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    } else {
      lua_pushnil(L);
    }
  }
  // Same value in the same environment (also true for two empty handles).
  bool operator==(const Reference& other) const;

 protected:
  int Index() const { return ref_; }  // the registry index; meaningful while Valid()
  // The main state, or an Error when the handle is not Valid(); `what` names the operation.
  lua_State* RequireState(const char* what) const {
    if (Valid()) return anchor_->L;
    ThrowInvalid(what);
  }

 private:
  [[noreturn]] void ThrowInvalid(const char* what) const;
  // The index first, next to whatever its owner keeps before the handle: a call reads both.
  int ref_ = LUA_NOREF;
  std::shared_ptr<detail::Anchor> anchor_;
};

}  // namespace script
