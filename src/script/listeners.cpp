/*
 * Works out two facts about a Lua function and registers the three list classes with scripts.
 * ListenerList::AddListener takes both when a listener is added: the key to remove it by, and the
 * component it should die with. RemoveListener computes the key again, so it matches on function
 * identity alone.
 */
#include "script/listeners.h"

#include <cstring>

#include "engine/component.h"
#include "script/class.h"
#include "script/stack.h"

namespace script {
namespace detail {

engine::Ref<engine::Component> ScriptOwnerOf(const Reference& listener) {
  lua_State* L = listener.State();
  if (!L) return {};
  StackGuard guard(L);
  EnsureStack(L, 4);
  listener.Push(L);
  if (lua_type(L, -1) != LUA_TFUNCTION || lua_iscfunction(L, -1)) return {};
  // A Lua function reaches its globals through the upvalue _ENV: a script's own table for a bound script.
  for (int i = 1; i <= 255; ++i) {
    const char* name = lua_getupvalue(L, -1, i);
    if (!name) return {};
    // Popping the other upvalue puts the function back at -1, where the next round expects it.
    if (std::strcmp(name, "_ENV") != 0) {
      lua_pop(L, 1);
      continue;
    }
    if (!lua_istable(L, -1)) return {};
    lua_pushliteral(L, "self");
    // The raw read skips metatables, so a `self` merely inherited through __index does not count
    // as an owner.
    lua_rawget(L, -2);
    try {
      return engine::Ref<engine::Component>(Stack<engine::Component*>::Get(L, -1));
    } catch (const std::exception&) {
      return {};  // `self` is no component: a plain script
    }
  }
  return {};
}

std::uintptr_t ListenerKey(const Reference& listener) {
  lua_State* L = listener.State();
  if (!L) return 0;
  listener.Push(L);
  // The address alone does not keep the function alive; the list's stored listener does.
  const auto key = reinterpret_cast<std::uintptr_t>(lua_topointer(L, -1));
  lua_pop(L, 1);
  return key;
}

}  // namespace detail

namespace {

template <class List>
void BindList(const char* name) {
  Class<List>(name)
      .Method("AddListener", &List::AddListener)
      .Method("RemoveListener", &List::RemoveListener)
      .Method("RemoveAllListeners", &List::RemoveAllListeners)
      .Method("Invoke", &List::Invoke);
}

}  // namespace

void BindListenerLists() {
  BindList<Event>("Event");
  BindList<FloatEvent>("FloatEvent");
  BindList<BoolEvent>("BoolEvent");
}

}  // namespace script
