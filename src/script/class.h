#pragma once
// Exposing a C++ class to Lua, once, in the class's own binding file (X_lua.cpp):
//
//   void BindLuaEventMsg() {
//     script::Class<LuaEventMsg>("LuaEventMsg")
//         .Base<MsgBase>()
//         .Constructor<std::uint16_t, std::string>()     // LuaEventMsg(15002, "x") or LuaEventMsg.new(...)
//         .Field("content", &LuaEventMsg::content);      // read and write
//   }
//
// A component, or a struct registered with RegisterStruct, is described in the engine's component
// registry (engine/registry.h), and its class takes from there what scene files know of it: every field
// the registry lists for the type itself (read and write; inherited ones come through the Lua base), and,
// unless Base<B>() is given, the nearest registered base. The binding file adds what only scripts see:
//
//   void BindLuaInterface() {
//     script::Class<LuaInterface>("LuaInterface")       // luaScript, injections, base LuaBase: registry
//         .Method("SendToMsg", &LuaInterface::SendToMsg)
//         .Property("scriptEnv", &LuaInterface::scriptEnv);
//   }
//
// So register the type before exposing it. A member the binding declares under a field's name replaces
// the field (a read-only Property keeps scripts from writing it); a field whose type has no Lua
// conversion (script/value_types.h) is left out.
//
//   .Method("Name", &T::F)            instance member, called with ':' (obj:Name(...)); a lambda whose first
//                                     parameter is T& (or T*) works too
//   .Property("name", getter)         read only; getter: data member, const member function, lambda(T&)
//   .Property("name", getter, setter) read and write; setter: member function or lambda(T&, V)
//   .Field("name", &T::field)         read and write data member
//   .Static("Name", function)         a field of the class's global table: Class.Name(...)
//   .StaticProperty("Name", getter[, setter])   Class.Name reads (and writes) through the functions
//   .Constructor<A...>()              T(a...) and T.new(a...) make an object that Lua owns
//   .Factory(function)                the same through a callable returning T or shared_ptr<T>
//   .Base<B>()                        B's members are found on T's objects and T converts to B
//
// The builder exposes the class when it goes out of scope, into every open environment and every one
// made later. Exposing a C++ type a second time does nothing, so binding functions may run repeatedly.
//
// A module above the class's own adds what belongs to it to the exposed class with Extend, which takes
// the same member calls (not Base, Constructor or Factory, which belong to the class's own binding):
//
//   script::Class<MapTool>::Extend().Method("StartStoryBoard", &StartStoryBoard);
//
// The members reach every open environment at once. A member the class has already (the same name and
// kind) stays as it is, so extending twice does nothing; extending a class not yet exposed is refused
// with an error line.
// Engine objects (GameObject, components) cross as weak handles: a member called on a destroyed object
// raises a Lua error; a destroyed object passed where a pointer is expected arrives as nullptr.
// Components inherit Component's members and GameObject Object's unless another base is given.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "script/callable.h"
#include "script/class_info.h"
#include "script/value_types.h"

namespace script {

template <class T>
class Class {
 public:
  explicit Class(std::string name) {
    if (detail::ClassRegistry::Instance().Has(typeid(T))) return;
    info_ = std::make_unique<detail::ClassInfo>(std::move(name), typeid(T));
    info_->engineObject = detail::kEngineObject<T>;
    if constexpr (std::is_base_of_v<engine::Component, T> && !std::is_same_v<T, engine::Component>) {
      SetBase<engine::Component>();
    } else if constexpr (detail::kEngineObject<T> && !std::is_same_v<T, engine::Object>) {
      SetBase<engine::Object>();
    }
  }
  // A builder that adds members to the exposed class of T (see above).
  static Class Extend() { return Class(ExtendTag{}); }

  ~Class() {
    if (!info_) return;
    if (extending_) {
      detail::ClassRegistry::Instance().Extend(typeid(T), std::move(info_->members));
      return;
    }
    try {
      AddValueTypes();
      DescribeFromRegistry();
      detail::ClassRegistry::Instance().Add(std::move(info_));
    } catch (const std::exception& error) {
      engine::log::Error(std::string("exposing a class to Lua failed: ") + error.what());
    }
  }
  Class(const Class&) = delete;
  Class& operator=(const Class&) = delete;

  template <class B>
  Class& Base() {
    static_assert(std::is_base_of_v<B, T>, "Base<B>() needs a base class");
    if (info_ && !extending_) {
      if (defaultBase_) info_->bases.clear();
      defaultBase_ = false;
      AddBase<B>();
    }
    return *this;
  }

  template <class F>
  Class& Method(std::string name, F function) {
    if (info_) Add(detail::MemberKind::Method, MakeMember(name, std::move(function)), name);
    return *this;
  }

  template <class F>
  Class& Static(std::string name, F function) {
    if (info_) Add(detail::MemberKind::StaticFunction, detail::MakeCallable(name, std::move(function)), name);
    return *this;
  }

  template <class G>
  Class& Property(std::string name, G getter) {
    if (info_) Add(detail::MemberKind::Getter, MakeGetter(name, getter), name);
    return *this;
  }

  template <class G, class S>
  Class& Property(std::string name, G getter, S setter) {
    if (info_) {
      Add(detail::MemberKind::Getter, MakeGetter(name, getter), name);
      Add(detail::MemberKind::Setter, MakeMember(name, std::move(setter)), name);
    }
    return *this;
  }

  template <class M, class C>
  Class& Field(std::string name, M C::*field) {
    static_assert(!std::is_function_v<M>, "Field() takes a data member; use Method() for functions");
    static_assert(std::is_base_of_v<C, T>, "a data member of this class or of a base");
    if (info_) {
      Add(detail::MemberKind::Getter, MakeGetter(name, field), name);
      auto setter = [field](T& self, M value) { self.*field = std::move(value); };
      Add(detail::MemberKind::Setter, MakeMember(name, setter), name);
    }
    return *this;
  }

  template <class G>
  Class& StaticProperty(std::string name, G getter) {
    if (info_) Add(detail::MemberKind::StaticGetter, detail::MakeCallable(name, std::move(getter)), name);
    return *this;
  }

  template <class G, class S>
  Class& StaticProperty(std::string name, G getter, S setter) {
    if (info_) {
      Add(detail::MemberKind::StaticGetter, detail::MakeCallable(name, std::move(getter)), name);
      Add(detail::MemberKind::StaticSetter, detail::MakeCallable(name, std::move(setter)), name);
    }
    return *this;
  }

  // T(...) through `factory`, a callable returning a T or a std::shared_ptr<T> (for defaults, checks
  // or overloads that one constructor signature cannot express).
  template <class F>
  Class& Factory(F factory) {
    static_assert(!detail::kEngineObject<T>, "engine objects are created through the engine");
    if (info_ && !extending_) {
      Add(detail::MemberKind::Constructor, detail::MakeCallable(info_->name, factory, 1), info_->name);
      auto call = detail::MakeCallable(info_->name, std::move(factory), 2);
      call->SetArgumentShift(1);
      Add(detail::MemberKind::Constructor, std::move(call), info_->name);
    }
    return *this;
  }

  // T(args...): Lua owns the new object. Engine objects are made by the engine, not by constructors.
  template <class... A>
  Class& Constructor() {
    static_assert(!detail::kEngineObject<T>, "engine objects are created through the engine");
    if (info_ && !extending_) {
      auto make = [](A... args) { return std::make_shared<T>(std::forward<A>(args)...); };
      Add(detail::MemberKind::Constructor, detail::MakeCallable(info_->name, make, 1), info_->name);
      auto call = detail::MakeCallable(info_->name, make, 2);
      call->SetArgumentShift(1);
      Add(detail::MemberKind::Constructor, std::move(call), info_->name);
    }
    return *this;
  }

 private:
  struct ExtendTag {};
  explicit Class(ExtendTag) : extending_(true) {
    const detail::ClassInfo* exposed = detail::ClassRegistry::Instance().Find(typeid(T));
    if (!exposed) {
      engine::log::Error(std::string("cannot extend C++ type ") + typeid(T).name() +
                         " for Lua: it is not exposed yet");
      return;
    }
    info_ = std::make_unique<detail::ClassInfo>(exposed->name, typeid(T));
  }

  // Fields and values of T in the registry's terms: the member at an address, of a run-time type.
  using Address = std::function<void*(T&)>;

  // The getter (write = false) or the setter of one field, of a type known only at run time.
  class FieldAccessor final : public detail::NativeFunction {
   public:
    FieldAccessor(std::string name, Address address, const detail::ValueType* conversion, bool write)
        : NativeFunction(std::move(name)),
          address_(std::move(address)),
          conversion_(conversion),
          write_(write) {
      SetSelfFirst(true);
    }
    std::vector<detail::LuaType> ParamTypes() const override {
      if (!write_) return {};
      return {{"", conversion_->type}};
    }
    std::vector<detail::LuaType> ResultTypes() const override {
      if (write_) return {};
      return {{"", conversion_->type}};
    }
    int Call(lua_State* L) override {
      void* value = address_(detail::GetReference<T>(L, 1));
      if (!value) throw Error("field '" + Name() + "' is not one of this object's class");
      if (write_) {
        conversion_->assign(L, 2, value);
        return 0;
      }
      detail::EnsureStack(L, 1);
      conversion_->push(L, value);
      return 1;
    }

   private:
    Address address_;
    const detail::ValueType* conversion_;
    bool write_;
  };

  // Lets fields of T (and lists of them) cross by their run-time type.
  void AddValueTypes() {
    if constexpr (detail::kEngineObject<T>) {
      detail::AddValueType<engine::Ref<T>>();
      detail::AddValueType<std::vector<engine::Ref<T>>>();
    } else if constexpr (std::is_aggregate_v<T> && std::is_copy_assignable_v<T>) {
      // Plain records (what RegisterStruct describes); classes with behaviour are no field values.
      detail::AddValueType<T>();
      detail::AddValueType<std::vector<T>>();
    }
  }

  void DescribeFromRegistry() {
    if constexpr (std::is_base_of_v<engine::Component, T> && !std::is_same_v<T, engine::Component>) {
      const engine::ComponentType* type = engine::ComponentRegistry::Instance().Find(T::kTypeName);
      if (!type) return;
      if (defaultBase_ && !type->bases.empty()) {
        // Engine objects are cast with dynamic_cast, never through the link's upcast.
        info_->bases.assign(1, {type->bases.front().type, nullptr});
        defaultBase_ = false;
      }
      for (const engine::FieldInfo& field : type->fields) {
        AddField(field.name, field.type, [address = field.address](T& self) { return address(self); });
      }
    } else if constexpr (std::is_class_v<T> && !detail::kEngineObject<T>) {
      for (const auto& field : engine::field::StructFields<T>())
        AddField(field.name, field.type, field.address);
    }
  }

  void AddField(const std::string& name, std::type_index valueType, Address address) {
    for (const detail::Member& member : info_->members) {
      bool instance = member.kind == detail::MemberKind::Method ||
                      member.kind == detail::MemberKind::Getter || member.kind == detail::MemberKind::Setter;
      if (instance && member.name == name) return;  // the binding's own declaration wins
    }
    const detail::ValueType* conversion = detail::FindValueType(valueType);
    if (!conversion) return;
    Add(detail::MemberKind::Getter, std::make_unique<FieldAccessor>(name, address, conversion, false), name);
    Add(detail::MemberKind::Setter,
        std::make_unique<FieldAccessor>(name, std::move(address), conversion, true), name);
  }

  template <class B>
  void SetBase() {
    AddBase<B>();
    defaultBase_ = true;
  }
  template <class B>
  void AddBase() {
    info_->bases.push_back({typeid(B), [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); }});
  }

  void Add(detail::MemberKind kind, std::unique_ptr<detail::NativeFunction> function,
           const std::string& name) {
    info_->members.push_back({name, kind, std::move(function)});
  }

  // A member called with the object at index 1.
  template <class F>
  static std::unique_ptr<detail::NativeFunction> MakeMember(const std::string& name, F function) {
    std::unique_ptr<detail::NativeFunction> native;
    if constexpr (std::is_member_function_pointer_v<F>) {
      native = std::make_unique<detail::MemberNative<T, F>>(name, function);
    } else {
      native = detail::MakeCallable(name, std::move(function), 1);
    }
    native->SetSelfFirst(true);
    return native;
  }

  template <class G>
  static std::unique_ptr<detail::NativeFunction> MakeGetter(const std::string& name, G getter) {
    if constexpr (std::is_member_object_pointer_v<G>) {
      return MakeMember(
          name, [getter](const T& self) -> const auto& { return self.*getter; });
    } else {
      return MakeMember(name, std::move(getter));
    }
  }

  std::unique_ptr<detail::ClassInfo> info_;
  bool defaultBase_ = false;
  bool extending_ = false;
};

}  // namespace script
