#pragma once
// Exposing a C++ class to Lua, once, in the class's own binding file (X_lua.cpp):
//
//   void BindLuaEventMsg() {
//     script::Class<LuaEventMsg>("LuaEventMsg")
//         .Base<framework::MsgBase>()
//         .Constructor<std::uint16_t, std::string>()     // LuaEventMsg(15002, "x") or LuaEventMsg.new(...)
//         .Field("content", &LuaEventMsg::content);      // read and write
//   }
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
// Engine objects (GameObject, components) cross as weak handles: a member called on a destroyed object
// raises a Lua error; a destroyed object passed where a pointer is expected arrives as nullptr.
// Components inherit Component's members and GameObject Object's unless another base is given.

#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "engine/component.h"
#include "engine/log.h"
#include "script/callable.h"
#include "script/class_info.h"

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
  ~Class() {
    if (!info_) return;
    try {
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
    if (info_) {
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
    if (info_) {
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
    if (info_) {
      auto make = [](A... args) { return std::make_shared<T>(std::forward<A>(args)...); };
      Add(detail::MemberKind::Constructor, detail::MakeCallable(info_->name, make, 1), info_->name);
      auto call = detail::MakeCallable(info_->name, make, 2);
      call->SetArgumentShift(1);
      Add(detail::MemberKind::Constructor, std::move(call), info_->name);
    }
    return *this;
  }

 private:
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
};

}  // namespace script
