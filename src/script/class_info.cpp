#include "script/class_info.h"

#include <algorithm>
#include <new>
#include <random>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "script/error.h"

namespace script::detail {

namespace {

// Registry keys (their addresses are what matters).
char kObjectCacheKey;    // the registry's weak table of engine-object userdata
char kWarnedMembersKey;  // the registry's set of "Class.name" already warned about

lua_Integer CacheKey(engine::Handle handle) {
  return static_cast<lua_Integer>((static_cast<std::uint64_t>(handle.slot) << 32) | handle.generation);
}

// Made once per process, never 0, never seen by scripts.
std::uintptr_t BoxTag() {
  static const std::uintptr_t tag = [] {
    std::random_device random;
    std::uintptr_t value = 0;
    for (std::size_t i = 0; i < sizeof(value) / sizeof(unsigned); ++i)
      value = (value << (8 * sizeof(unsigned))) ^ random();
    return value | 1;
  }();
  return tag;
}

void* NewBox(lua_State* L, const ClassInfo& info, engine::Handle handle, void* ptr,
             std::shared_ptr<void> owner) {
  void* memory = lua_newuserdatauv(L, sizeof(Box), 0);
  new (memory) Box{BoxTag(), &info, handle, ptr, std::move(owner)};
  return memory;
}

int CollectBox(lua_State* L) {
  const ClassInfo* info = nullptr;
  if (Box* box = ToBox(L, 1, &info)) {
    NativeScope destroying;  // the owner's destructor may release Lua references
    box->~Box();
    new (box) Box{};
  }
  return 0;
}

int BoxToString(lua_State* L) {
  const ClassInfo* info = nullptr;
  Box* box = ToBox(L, 1, &info);
  if (!box) {  // not through luaL_tolstring, which would call this __tostring again
    lua_pushfstring(L, "%s: %p", luaL_typename(L, 1), lua_topointer(L, 1));
    return 1;
  }
  bool alive = !info->engineObject || engine::Object::Resolve(box->handle);
  lua_pushfstring(L, alive ? "%s: %p" : "%s (destroyed): %p", info->name.c_str(), static_cast<void*>(box));
  return 1;
}

// A script read the member named at index 2, which the class (upvalue 3 of the __index) lacks: a typo
// reads as nil, so it is said once per class and name in this state, with the reading script's place.
void WarnMissingMember(lua_State* L) {
  if (lua_type(L, 2) != LUA_TSTRING) return;
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kWarnedMembersKey) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kWarnedMembersKey);
  }
  const int warned = lua_gettop(L);
  lua_pushfstring(L, "%s.%s", lua_tostring(L, lua_upvalueindex(3)), lua_tostring(L, 2));
  lua_pushvalue(L, -1);
  if (lua_rawget(L, warned) != LUA_TNIL) {
    lua_settop(L, warned - 1);
    return;
  }
  lua_pop(L, 1);
  lua_pushboolean(L, 1);
  lua_rawset(L, warned);
  luaL_where(L, 1);  // "FILE:LINE: " of the reading script, or "" when C++ read it
  lua_pushfstring(L, "%s has no member '%s'", lua_tostring(L, lua_upvalueindex(3)), lua_tostring(L, 2));
  lua_concat(L, 2);
  engine::log::Warning(std::string_view(lua_tostring(L, -1)));
  lua_settop(L, warned - 1);
}

// __index of an instance: a method, else a property's getter called with the object, else nil (with a
// warning, once). Upvalues: the methods table and the getters table (each chained to its base's through
// __index), and the class name.
int IndexMember(lua_State* L) {
  lua_settop(L, 2);
  lua_pushvalue(L, 2);
  if (lua_gettable(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  if (lua_gettable(L, lua_upvalueindex(2)) == LUA_TNIL) {
    WarnMissingMember(L);
    return 1;
  }
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

const char* KeyName(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : luaL_typename(L, index);
}

// __newindex of an instance: a property's setter called with the object and the value.
// Upvalues: the setters table and the class name. No C++ object lives here, so luaL_error is safe.
int NewIndexMember(lua_State* L) {
  lua_settop(L, 3);
  lua_pushvalue(L, 2);
  if (lua_gettable(L, lua_upvalueindex(1)) == LUA_TNIL) {
    return luaL_error(L, "cannot set '%s' of %s: no such writable property", KeyName(L, 2),
                      lua_tostring(L, lua_upvalueindex(2)));
  }
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 3);
  lua_call(L, 2, 0);
  return 0;
}

// __index and __newindex of a class table: static properties. Upvalues: getters (or setters), name.
int IndexStatic(lua_State* L) {
  lua_settop(L, 2);
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TNIL) return 1;
  lua_call(L, 0, 1);
  return 1;
}

int NewIndexStatic(lua_State* L) {
  lua_settop(L, 3);
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TNIL) {
    return luaL_error(L, "cannot set '%s' of %s: no such writable static property", KeyName(L, 2),
                      lua_tostring(L, lua_upvalueindex(2)));
  }
  lua_pushvalue(L, 3);
  lua_call(L, 1, 0);
  return 0;
}

// Pushes the metatable of `info` in L, creating it (with empty member tables) on first use.
void PushMetatable(lua_State* L, const ClassInfo& info) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &info) == LUA_TTABLE) return;
  lua_pop(L, 1);
  lua_createtable(L, 0, 10);
  int meta = lua_gettop(L);
  lua_pushstring(L, info.name.c_str());
  lua_setfield(L, meta, "__name");
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, meta, "__methods");
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, meta, "__getters");
  lua_pushstring(L, info.name.c_str());
  lua_pushcclosure(L, IndexMember, 3);
  lua_setfield(L, meta, "__index");
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, meta, "__setters");
  lua_pushstring(L, info.name.c_str());
  lua_pushcclosure(L, NewIndexMember, 2);
  lua_setfield(L, meta, "__newindex");
  lua_pushcfunction(L, CollectBox);
  lua_setfield(L, meta, "__gc");
  lua_pushcfunction(L, BoxToString);
  lua_setfield(L, meta, "__tostring");
  // getmetatable() answers with the class name: a script that could edit this table could make one
  // class's userdata pass for another's.
  lua_pushstring(L, info.name.c_str());
  lua_setfield(L, meta, "__metatable");
  lua_pushvalue(L, meta);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &info);
}

// Pushes the global table of `info`'s static members, creating it on first use. Registry keys: the
// metatable under &info, the class table under &info.members.
void PushClassTable(lua_State* L, const ClassInfo& info) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &info.members) == LUA_TTABLE) return;
  lua_pop(L, 1);
  lua_newtable(L);
  int table = lua_gettop(L);
  lua_createtable(L, 0, 4);
  lua_newtable(L);
  lua_setfield(L, -2, "__staticGetters");
  lua_newtable(L);
  lua_setfield(L, -2, "__staticSetters");
  lua_getfield(L, -1, "__staticGetters");
  lua_pushstring(L, info.name.c_str());
  lua_pushcclosure(L, IndexStatic, 2);
  lua_setfield(L, -2, "__index");
  lua_getfield(L, -1, "__staticSetters");
  lua_pushstring(L, info.name.c_str());
  lua_pushcclosure(L, NewIndexStatic, 2);
  lua_setfield(L, -2, "__newindex");
  lua_pushstring(L, info.name.c_str());
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, table);
  lua_pushvalue(L, table);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &info.members);
}

}  // namespace

bool IsAccessor(lua_CFunction function) {
  return function == IndexMember || function == NewIndexMember || function == IndexStatic ||
         function == NewIndexStatic;
}

ClassInfo::~ClassInfo() = default;

ClassRegistry& ClassRegistry::Instance() {
  static ClassRegistry* registry = new ClassRegistry();  // never destroyed: closures point into it
  return *registry;
}

bool ClassRegistry::Add(std::unique_ptr<ClassInfo> info) {
  if (byType_.count(info->type)) return false;
  ClassInfo* raw = info.get();
  classes_.push_back(std::move(info));
  byType_.emplace(raw->type, raw);
  byName_[raw->name] = raw;  // a later class of the same name takes the global name
  for (lua_State* L : states_)
    Install(L, *raw);
  return true;
}

const ClassInfo* ClassRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

const ClassInfo* ClassRegistry::FindByName(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

void ClassRegistry::Attach(lua_State* L) {
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kObjectCacheKey);
  states_.push_back(L);
  for (const auto& info : classes_)
    Install(L, *info);
}

void ClassRegistry::Detach(lua_State* L) {
  std::erase(states_, L);
}

void ClassRegistry::Extend(std::type_index type, std::vector<Member> members) {
  ClassInfo* info = byType_.at(type);
  const std::size_t first = info->members.size();
  for (Member& member : members) {
    const bool present = std::any_of(info->members.begin(), info->members.end(), [&](const Member& old) {
      return old.name == member.name && old.kind == member.kind;
    });
    if (!present) info->members.push_back(std::move(member));
  }
  for (lua_State* L : states_)
    InstallMembers(L, *info, first);
}

void ClassRegistry::Install(lua_State* L, const ClassInfo& info) {
  int top = lua_gettop(L);
  InstallMembers(L, info, 0);
  PushClassTable(L, info);
  lua_pushglobaltable(L);
  lua_pushstring(L, info.name.c_str());
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_settop(L, top);

  if (!info.bases.empty()) {
    if (const ClassInfo* base = Find(info.bases.front().type)) Link(L, info, *base);
  }
  for (const auto& other : classes_) {
    if (!other->bases.empty() && other->bases.front().type == info.type) {
      lua_rawgetp(L, LUA_REGISTRYINDEX, other.get());
      bool installed = lua_istable(L, -1);
      lua_pop(L, 1);
      if (installed) Link(L, *other, info);
    }
  }
}

void ClassRegistry::InstallMembers(lua_State* L, const ClassInfo& info, std::size_t first) {
  int top = lua_gettop(L);
  PushMetatable(L, info);
  int meta = lua_gettop(L);
  PushClassTable(L, info);
  int table = lua_gettop(L);
  lua_getmetatable(L, table);
  int tableMeta = lua_gettop(L);
  for (std::size_t i = first; i < info.members.size(); ++i) {
    const Member& member = info.members[i];
    PushNative(L, member.function.get());
    switch (member.kind) {
      case MemberKind::Method:
        lua_getfield(L, meta, "__methods");
        break;
      case MemberKind::Getter:
        lua_getfield(L, meta, "__getters");
        break;
      case MemberKind::Setter:
        lua_getfield(L, meta, "__setters");
        break;
      case MemberKind::StaticFunction:
        lua_pushvalue(L, table);
        break;
      case MemberKind::StaticGetter:
        lua_getfield(L, tableMeta, "__staticGetters");
        break;
      case MemberKind::StaticSetter:
        lua_getfield(L, tableMeta, "__staticSetters");
        break;
      case MemberKind::Constructor:
        // `new` takes the arguments from index 1, __call after the class table.
        lua_pushvalue(L, member.function->ArgumentShift() == 0 ? table : tableMeta);
        break;
    }
    lua_insert(L, -2);
    const char* key = member.kind == MemberKind::Constructor
                          ? (member.function->ArgumentShift() == 0 ? "new" : "__call")
                          : member.name.c_str();
    lua_pushstring(L, key);
    lua_insert(L, -2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  lua_settop(L, top);
}

// Makes `derived`'s member tables fall back to `base`'s, so inherited members are found by Lua itself.
void ClassRegistry::Link(lua_State* L, const ClassInfo& derived, const ClassInfo& base) {
  int top = lua_gettop(L);
  PushMetatable(L, derived);
  PushMetatable(L, base);
  for (const char* field : {"__methods", "__getters", "__setters"}) {
    lua_getfield(L, top + 1, field);
    lua_createtable(L, 0, 1);
    lua_getfield(L, top + 2, field);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
  }
  lua_settop(L, top);
}

namespace {

// The exposed class a pushed engine object shows as: its own, else the nearest one the component
// registry names among its bases, else `fallback`.
const ClassInfo* ClassForObject(engine::Object& object, const ClassInfo* fallback) {
  const ClassRegistry& registry = ClassRegistry::Instance();
  if (const ClassInfo* exact = registry.Find(typeid(object))) return exact;
  if (auto* component = dynamic_cast<engine::Component*>(&object)) {
    if (const auto* type = engine::ComponentRegistry::Instance().Find(component->TypeName())) {
      for (const auto& base : type->bases) {
        if (const ClassInfo* info = registry.Find(base.type); info && info->engineObject) return info;
      }
    }
    if (!fallback) fallback = registry.Find(typeid(engine::Component));
  }
  if (!fallback) fallback = registry.Find(typeid(engine::Object));
  if (!fallback) throw Error(std::string("no exposed class for C++ type ") + typeid(object).name());
  return fallback;
}

}  // namespace

void PushObject(lua_State* L, engine::Object* object, const ClassInfo* fallback) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  const ClassInfo* info = ClassForObject(*object, fallback);
  lua_Integer key = CacheKey(object->GetHandle());
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectCacheKey);
  if (lua_rawgeti(L, -1, key) == LUA_TUSERDATA) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  NewBox(L, *info, object->GetHandle(), nullptr, nullptr);
  PushMetatable(L, *info);
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_rawseti(L, -3, key);
  lua_remove(L, -2);
}

void PushBox(lua_State* L, const ClassInfo* info, void* ptr, std::shared_ptr<void> owner) {
  NewBox(L, *info, engine::Handle{}, ptr, std::move(owner));
  PushMetatable(L, *info);
  lua_setmetatable(L, -2);
}

Box* ToBox(lua_State* L, int index, const ClassInfo** info) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(Box)) return nullptr;
  auto* box = static_cast<Box*>(lua_touserdata(L, index));
  if (box->tag != BoxTag()) return nullptr;
  *info = box->info;
  return box;
}

void* Upcast(const ClassInfo* from, void* ptr, const ClassInfo* to) {
  if (from == to) return ptr;
  for (const BaseLink& link : from->bases) {
    const ClassInfo* base = ClassRegistry::Instance().Find(link.type);
    if (!base || !link.upcast) continue;
    if (void* p = Upcast(base, link.upcast(ptr), to)) return p;
  }
  return nullptr;
}

std::string TypeNameAt(lua_State* L, int index) {
  const ClassInfo* info = nullptr;
  if (ToBox(L, index, &info)) return info->name;
  return luaL_typename(L, index);
}

std::size_t PruneObjectCache(lua_State* L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectCacheKey);
  int cache = lua_gettop(L);
  std::size_t kept = 0;
  lua_pushnil(L);
  while (lua_next(L, cache)) {
    lua_pop(L, 1);
    auto key = static_cast<std::uint64_t>(lua_tointeger(L, -1));
    engine::Handle handle{static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key)};
    if (engine::Object::Resolve(handle)) {
      ++kept;
    } else {
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      lua_rawset(L, cache);
    }
  }
  lua_pop(L, 1);
  return kept;
}

}  // namespace script::detail
