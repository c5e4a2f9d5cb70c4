#pragma once
// The binding layer's record of an exposed C++ class and the userdata that stands for one object.
// Binding files do not use this header directly; they use script/class.h.

#include <cstdint>
#include <lua.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/object.h"
#include "script/native.h"

namespace script::detail {

enum class MemberKind { Method, Getter, Setter, StaticFunction, StaticGetter, StaticSetter, Constructor };

struct Member {
  std::string name;
  MemberKind kind;
  std::unique_ptr<NativeFunction> function;
};

struct BaseLink {
  std::type_index type;
  // Pointer to the derived class -> pointer to this base, for non-engine classes; nullptr for engine
  // objects, which are cast with dynamic_cast.
  void* (*upcast)(void*);
};

struct ClassInfo {
  std::string name;
  std::type_index type;
  // Engine objects cross as weak handles; every other class crosses as an object that Lua owns or shares.
  bool engineObject = false;
  std::vector<BaseLink> bases;  // the first one's members are inherited in Lua
  std::vector<Member> members;

  ClassInfo(std::string name_, std::type_index type_) : name(std::move(name_)), type(type_) {}
  ~ClassInfo();
};

// What a userdata of an exposed class holds. The block itself says it is one: its size and a tag known
// only to the process, with the class beside it. A metatable cannot vouch for that alone, since whoever
// reaches one can put it on any userdata (a file handle of the io library, say), and reading such a
// block as a Box reads garbage pointers. A collected box clears its tag, so a script that reaches it
// again from a finalizer finds no object rather than a freed one.
struct Box {
  std::uintptr_t tag = 0;           // BoxTag() while the box is live
  const ClassInfo* info = nullptr;  // the class the box was made as
  engine::Handle handle;            // engine objects: read through Object::Resolve, never dangling
  void* ptr = nullptr;              // other objects: a pointer of class `info`
  std::shared_ptr<void> owner;      // keeps `ptr` alive
};

// Every exposed class of the process, and the environments they are installed in. Main thread only.
class ClassRegistry {
 public:
  static ClassRegistry& Instance();

  // Adds `info` unless its type is exposed already (then it is dropped and false is returned) and
  // installs it into every open environment.
  bool Add(std::unique_ptr<ClassInfo> info);
  // Adds `members` to the exposed class of `type` (which must be exposed), except those it has already
  // (the same name and kind), and installs them into every open environment.
  void Extend(std::type_index type, std::vector<Member> members);
  bool Has(std::type_index type) const { return byType_.count(type) != 0; }
  // Every exposed class, in the order exposed.
  const std::vector<std::unique_ptr<ClassInfo>>& Classes() const { return classes_; }
  const ClassInfo* Find(std::type_index type) const;
  const ClassInfo* FindByName(std::string_view name) const;

  // An environment opened or closed: installs every class into it, or forgets it.
  void Attach(lua_State* L);
  void Detach(lua_State* L);

 private:
  void Install(lua_State* L, const ClassInfo& info);
  // The metatable's and class table's entries of info.members[first...].
  void InstallMembers(lua_State* L, const ClassInfo& info, std::size_t first);
  void Link(lua_State* L, const ClassInfo& derived, const ClassInfo& base);

  std::vector<std::unique_ptr<ClassInfo>> classes_;  // in the order they were exposed
  std::unordered_map<std::type_index, ClassInfo*> byType_;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, ClassInfo*, NameHash, std::equal_to<>> byName_;
  std::vector<lua_State*> states_;
};

// The exposed class of `T`, or nullptr; remembered once found (classes are never removed).
template <class T>
const ClassInfo* ClassOf() {
  static const ClassInfo* cached = nullptr;
  if (!cached) cached = ClassRegistry::Instance().Find(typeid(T));
  return cached;
}

// Pushes the userdata of an engine object (the same userdata each time while Lua holds it), of the most
// derived exposed class, else of `fallback`. nil for nullptr. Throws Error when no class fits.
void PushObject(lua_State* L, engine::Object* object, const ClassInfo* fallback);
// Pushes a new userdata for a non-engine object of class `info`, kept alive by `owner`.
void PushBox(lua_State* L, const ClassInfo* info, void* ptr, std::shared_ptr<void> owner);
// The box at `index` and its class; nullptr when the value is no userdata of an exposed class.
Box* ToBox(lua_State* L, int index, const ClassInfo** info);
// `ptr` of class `from` as a pointer of class `to`, or nullptr when `to` is not `from` or a base of it.
void* Upcast(const ClassInfo* from, void* ptr, const ClassInfo* to);
// True for the metamethods that run property getters and setters; an error raised in one of those is
// reported at the line of the script that read or wrote the property.
bool IsAccessor(lua_CFunction function);
// Drops the cache entries of engine objects that are gone; returns the number of live entries.
std::size_t PruneObjectCache(lua_State* L);
// A readable name of the Lua value at `index`: the exposed class of a userdata, else Lua's type name.
std::string TypeNameAt(lua_State* L, int index);

}  // namespace script::detail
