/*
 * Turns member pointers into type-erased closures that move one field between an object and JSON.
 * Register finds the type's registry entry and hands it to a Builder, whose Field calls store
 * closures there; RegisterStruct does the same for plain structs, with a static list per struct
 * type. The closures call field::Read and field::Write, which pick the conversion from the C++
 * type at compile time and call themselves for list elements and vector components, while struct
 * members go through their own stored closures. Conversions report bad input by throwing. Struct
 * lists are consulted when a value is converted, so a struct may be registered after a component
 * that uses it, but before the first read or write.
 */
#pragma once
// The registration half of the component registry (registry.h): Register<T>() and RegisterStruct<S>()
// with their Field and Base calls, and the conversion of each field type to and from JSON.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/game_object.h"
#include "engine/registry.h"
#include "engine/scene_io.h"

namespace engine {

namespace field {

template <class V>
struct IsVector : std::false_type {};
template <class V, class A>
struct IsVector<std::vector<V, A>> : std::true_type {};

// Target gives the referenced type, which Read and Write need to tell a reference to an object
// from one to a component.
template <class V>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};

template <class V>
struct IsGlmVec : std::false_type {};
template <glm::length_t N, class T, glm::qualifier Q>
struct IsGlmVec<glm::vec<N, T, Q>> : std::true_type {};

[[noreturn]] inline void Mismatch(const char* expected, const nlohmann::json& value) {
  throw std::runtime_error(std::string("expected ") + expected + ", found " + value.type_name());
}

template <class V>
void Read(V& out, const nlohmann::json& value, SceneReader& reader);
template <class V>
nlohmann::json Write(const V& in, SceneWriter& writer);

// The unsigned test comes first because is_number_integer() is also true for unsigned values, and
// a large one fetched as int64 would turn negative. For std::uint8_t, 255 passes, 256 throws, and
// 3.0 takes the last branch and comes back as 3.
template <class I>
I ReadInteger(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
      throw std::runtime_error("integer out of range");
    return static_cast<I>(v);
  }
  if (value.is_number_integer()) {
    auto v = value.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<I>) {
      // Tested before the cast below: -1 cast to 64 unsigned bits is the largest value there is,
      // which would pass the range check of std::uint64_t.
      if (v < 0) throw std::runtime_error("integer out of range");
      if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        throw std::runtime_error("integer out of range");
    } else {
      if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
          v > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
        throw std::runtime_error("integer out of range");
    }
    return static_cast<I>(v);
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    // Written by hand as 3.0 now and then; a fraction is a mistake. The range comes first: a double
    // beyond 64 bits (1e300) has no integer to convert to. -2^63 <= d < 2^63 holds exactly in doubles.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(d >= -kTwoTo63 && d < kTwoTo63)) throw std::runtime_error("integer out of range");
    if (d != std::trunc(d)) throw std::runtime_error("expected an integer");
    // The new value holds a signed integer, so this call ends in the branch above, which applies
    // the range of I: 300.0 for std::uint8_t throws there.
    return ReadInteger<I>(nlohmann::json(static_cast<std::int64_t>(d)));
  }
  Mismatch("an integer", value);
}

template <class V>
void Read(V& out, const nlohmann::json& value, SceneReader& reader) {
  // bool has its own branch ahead of the integers, since std::is_integral is true for it as well;
  // a 1 or 0 is therefore refused here.
  if constexpr (std::is_same_v<V, bool>) {
    if (!value.is_boolean()) Mismatch("true or false", value);
    out = value.get<bool>();
  } else if constexpr (std::is_enum_v<V>) {
    // Enumerations are kept as numbers, and the range applied is that of the underlying type.
    out = static_cast<V>(ReadInteger<std::underlying_type_t<V>>(value));
  } else if constexpr (std::is_integral_v<V>) {
    out = ReadInteger<V>(value);
  } else if constexpr (std::is_floating_point_v<V>) {
    if (!value.is_number()) Mismatch("a number", value);
    double d = value.get<double>();
    // Checked before narrowing, because converting a double outside float's range is undefined.
    // 1e39 is refused, as float ends near 3.4e38.
    if constexpr (sizeof(V) < sizeof(double)) {
      if (std::abs(d) > static_cast<double>(std::numeric_limits<V>::max()))
        throw std::runtime_error("number out of range");
    }
    out = static_cast<V>(d);
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (!value.is_string()) Mismatch("a text", value);
    out = value.get<std::string>();
  } else if constexpr (IsGlmVec<V>::value) {
    constexpr auto n = static_cast<std::size_t>(V::length());
    if (!value.is_array() || value.size() != n)
      throw std::runtime_error("expected " + std::to_string(n) + " numbers");
    // Filled aside, so a bad component leaves `out` as it was.
    V result;
    for (std::size_t i = 0; i < n; ++i) {
      if (!value[i].is_number()) Mismatch("a number", value[i]);
      Read(result[static_cast<glm::length_t>(i)], value[i], reader);  // range-checked like a field
    }
    out = result;
  } else if constexpr (std::is_same_v<V, TextAssetRef>) {
    out = reader.ResolveText(value);
  } else if constexpr (IsRef<V>::value) {
    using T = typename IsRef<V>::Target;
    GameObject* object = reader.ResolveObject(value);
    if constexpr (std::is_same_v<T, GameObject>) {
      out = Ref<GameObject>(object);
    } else {
      // A null object gives a null reference, while an object that lacks the component is an
      // error.
      T* component = object ? object->GetComponent<T>() : nullptr;
      if (object && !component)
        throw std::runtime_error("'" + object->Path() + "' has no " + std::string(T::kTypeName));
      out = Ref<T>(component);
    }
  } else if constexpr (IsVector<V>::value) {
    if (!value.is_array()) Mismatch("a list", value);
    V result;
    result.reserve(value.size());
    for (const auto& element : value) {
      // A separate item, not a reference into the list, since std::vector<bool> has no bool& to
      // give. It starts value-initialised, so struct keys missing from an element get defaults,
      // not values from the old list.
      typename V::value_type item{};
      Read(item, element, reader);
      result.push_back(std::move(item));
    }
    out = std::move(result);
  } else {
    static_assert(std::is_class_v<V>, "field type not supported by the registry");
    if (!value.is_object()) Mismatch("an object", value);
    // Goes by the registered fields: a key missing from the object leaves that member alone, and a
    // key with no matching field is passed over.
    for (const auto& f : StructFields<V>()) {
      auto it = value.find(f.name);
      if (it != value.end()) f.read(out, *it, reader);
    }
  }
}

template <class V>
nlohmann::json Write(const V& in, SceneWriter& writer) {
  if constexpr (std::is_same_v<V, bool> || std::is_integral_v<V> || std::is_same_v<V, std::string>) {
    return nlohmann::json(in);
  } else if constexpr (std::is_enum_v<V>) {
    return nlohmann::json(static_cast<std::underlying_type_t<V>>(in));
  } else if constexpr (std::is_floating_point_v<V>) {
    return nlohmann::json(static_cast<double>(in));
  } else if constexpr (IsGlmVec<V>::value) {
    nlohmann::json array = nlohmann::json::array();
    for (glm::length_t i = 0; i < V::length(); ++i)
      array.push_back(static_cast<double>(in[i]));
    return array;
  } else if constexpr (std::is_same_v<V, TextAssetRef>) {
    return writer.TextName(in);
  } else if constexpr (IsRef<V>::value) {
    using T = typename IsRef<V>::Target;
    T* target = in.Get();
    if constexpr (std::is_same_v<T, GameObject>) {
      return writer.ObjectRef(target);
    } else {
      // Only the owning object is written. Reading finds the component again from the field's own
      // type, so the type is not in the JSON.
      return writer.ObjectRef(target ? target->GetGameObject() : nullptr);
    }
  } else if constexpr (IsVector<V>::value) {
    // Made an array explicitly, because a default json is null: an empty list must be written as
    // [] for Read to accept it.
    nlohmann::json array = nlohmann::json::array();
    for (const auto& item : in)
      array.push_back(Write(item, writer));
    return array;
  } else {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& f : StructFields<V>())
      object[f.name] = f.write(in, writer);
    return object;
  }
}

}  // namespace field

template <class T>
class ComponentRegistry::Builder {
 public:
  // The pointer stays good while other types are registered, since registry entries do not move.
  explicit Builder(ComponentType& type) : type_(&type) {}

  // Declares B a base: GetComponent(B's name) finds T, and B's registered fields are T's too.
  template <class B>
  requires std::is_base_of_v<B, T> Builder& Base() {
    // Bases keep the order of the calls, so name the nearest first. Repeating a registration adds
    // no second entry.
    auto& bases = type_->bases;
    if (std::none_of(bases.begin(), bases.end(), [](const BaseType& b) { return b.name == B::kTypeName; }))
      bases.push_back({std::string(B::kTypeName), typeid(B)});
    return *this;
  }

  // A data member of T or of a base of T (a shared carrier's fields are described by each class).
  template <class V, class C>
  requires std::is_base_of_v<C, T> Builder& Field(std::string name, V C::*declared) {
    // For an inherited member, &T::member has the base's type, so C is deduced as the base and
    // converted to T here.
    V T::*member = declared;
    FieldInfo info;
    info.name = std::move(name);
    info.type = typeid(V);
    info.address = [member](Component& c) -> void* {
      auto* self = dynamic_cast<T*>(&c);
      return self ? &(self->*member) : nullptr;
    };
    // read and write cast without a check, so the component must really be a T; address returns
    // nullptr for one that is not. The copy starts from the current value, so struct keys missing
    // from the JSON keep what the component holds.
    info.read = [member](Component& c, const nlohmann::json& value, SceneReader& reader) {
      V parsed = static_cast<T&>(c).*member;  // parse fully before touching the component
      field::Read(parsed, value, reader);
      static_cast<T&>(c).*member = std::move(parsed);
    };
    info.write = [member](const Component& c, SceneWriter& writer) {
      return field::Write(static_cast<const T&>(c).*member, writer);
    };
    // A field declared again replaces the earlier one in its old position, so names stay unique
    // within the type.
    for (auto& existing : type_->fields) {
      if (existing.name == info.name) {
        existing = std::move(info);
        return *this;
      }
    }
    type_->fields.push_back(std::move(info));
    return *this;
  }

 private:
  ComponentType* type_;
};

template <class S>
class ComponentRegistry::StructBuilder {
 public:
  template <class V>
  StructBuilder& Field(std::string name, V S::*member) {
    field::StructField<S> f;
    f.name = std::move(name);
    f.type = typeid(V);
    f.address = [member](S& s) -> void* { return &(s.*member); };
    // Reads straight into the member, so if a later field throws, earlier ones are already
    // changed; the copy made by the component's read closure, or the list's local item, keeps that
    // from the component.
    f.read = [member](S& s, const nlohmann::json& value, SceneReader& reader) {
      field::Read(s.*member, value, reader);
    };
    f.write = [member](const S& s, SceneWriter& writer) { return field::Write(s.*member, writer); };
    auto& fields = field::StructFields<S>();
    for (auto& existing : fields) {
      if (existing.name == f.name) {
        existing = std::move(f);
        return *this;
      }
    }
    fields.push_back(std::move(f));
    return *this;
  }
};

template <class T>
ComponentRegistry::Builder<T> ComponentRegistry::Register() {
  static_assert(std::is_base_of_v<Component, T>,
                "only components are registered; structs use RegisterStruct");
  ComponentType& type = Entry(T::kTypeName);
  // An abstract type, or one without a default constructor, leaves create and ticks as the entry
  // had them: for a new entry, no factory and all tick phases.
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    type.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    type.ticks = Component::OverriddenTicks<T>();
  }
  return Builder<T>(type);
}

template <class S>
ComponentRegistry::StructBuilder<S> ComponentRegistry::RegisterStruct() {
  return StructBuilder<S>();
}

}  // namespace engine
