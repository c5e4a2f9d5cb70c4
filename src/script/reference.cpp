/*
 * Gives each non-empty handle its own slot in the Lua registry, so copies are released
 * independently. Moves hand the slot over without touching Lua. The shared anchor shows whether
 * the environment is still open, which Valid() checks before a slot is used.
 */
#include "script/reference.h"

#include <string>

#include "script/error.h"

namespace script {

Reference::Reference(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return;
  anchor_ = detail::AnchorOf(L);
  lua_pushvalue(L, index);
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

Reference::Reference(const Reference& other) : anchor_(other.anchor_) {
  if (other.Valid()) {
    lua_State* L = anchor_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, other.ref_);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  }
}

Reference::Reference(Reference&& other) noexcept : ref_(other.ref_), anchor_(std::move(other.anchor_)) {
  other.ref_ = LUA_NOREF;
}

Reference& Reference::operator=(const Reference& other) {
  // The temporary gets its own slot; the move assignment then releases the old one and adopts it.
  if (this != &other) *this = Reference(other);
  return *this;
}

Reference& Reference::operator=(Reference&& other) noexcept {
  if (this != &other) {
    Reset();
    anchor_ = std::move(other.anchor_);
    ref_ = other.ref_;
    other.ref_ = LUA_NOREF;
  }
  return *this;
}

Reference::~Reference() {
  Reset();
}

void Reference::Reset() {
  if (Valid()) luaL_unref(anchor_->L, LUA_REGISTRYINDEX, ref_);
  ref_ = LUA_NOREF;
  anchor_.reset();
}

bool Reference::operator==(const Reference& other) const {
  // Handles left over from closed environments count as empty here.
  if (!Valid() || !other.Valid()) return Valid() == other.Valid();
  if (anchor_ != other.anchor_) return false;
  lua_State* L = anchor_->L;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  lua_rawgeti(L, LUA_REGISTRYINDEX, other.ref_);
  // Equal values can sit in different slots, say 5 and 9, so the values are compared, without
  // running __eq.
  bool same = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return same;
}

void Reference::ThrowInvalid(const char* what) const {
  if (ref_ == LUA_NOREF) throw Error(std::string(what) + ": the handle holds no value");
  throw Error(std::string(what) + ": the Lua environment was closed");
}

}  // namespace script
