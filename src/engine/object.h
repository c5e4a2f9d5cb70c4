#pragma once
// Engine-owned objects and the weak handles everything else holds to them.
//
// Every GameObject and Component has a slot in one process-wide table. A Ref<T> stores the slot index and
// the slot's generation at the time it was made; once the object is destroyed the slot's generation moves
// on, so the Ref reads as empty instead of dangling. Scripts hold the same handles. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace engine {

struct Handle {
  std::uint32_t slot = 0;  // 0 is never used by a live object
  std::uint32_t generation = 0;
  bool operator==(const Handle&) const = default;
  explicit operator bool() const { return slot != 0; }
};

class Object;

namespace detail {
// The slot table as Resolve reads it, kept beside the table itself (object.cpp) so that resolving a
// handle, which every Ref and every script access does, is a bounds check and a compare inline.
struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};
extern constinit const Slot* slotData;  // the table's array; slot 0 stays empty
extern constinit std::uint32_t slotCount;
extern constinit std::uint64_t endings;  // see Object::EndingCount
}  // namespace detail

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  Handle GetHandle() const { return handle_; }
  // True from the Destroy call until the object is gone at the end of the frame.
  bool IsDestroying() const { return destroying_; }

  // The live object of a handle, or nullptr when it was destroyed (or never existed).
  static Object* Resolve(Handle handle) {
    if (handle.slot >= detail::slotCount) return nullptr;  // slot 0 holds no object and generation 1
    const detail::Slot& slot = detail::slotData[handle.slot];
    return slot.generation == handle.generation ? slot.object : nullptr;
  }
  static std::size_t LiveCount();
  // How many objects have died so far: a cache of handles that saw the same count at its last sweep
  // holds no handle of a dead object.
  static std::uint64_t DestroyedCount();
  // How many times an object has been marked for destruction or has died so far: a cache of objects
  // that were alive and unmarked when it saw the same count still holds only such objects, and may use
  // them without resolving a handle or reading a flag.
  static std::uint64_t EndingCount() { return detail::endings; }

 protected:
  Object();

 private:
  friend class Engine;
  friend class GameObject;
  friend void Destroy(Object* object);
  // The one way an object becomes marked for destruction (the mark is never taken back).
  void SetDestroying() {
    destroying_ = true;
    ++detail::endings;
  }
  Handle handle_;
  bool destroying_ = false;
};

// Marks an object (a GameObject with its whole tree, or one Component) for destruction at the end of the
// current frame, after LateUpdate; OnDestroy runs then. Destroying twice or destroying nullptr is harmless.
void Destroy(Object* object);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : handle_(object ? object->GetHandle() : Handle{}) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : handle_(other.GetHandle()) {}

  // The object, or nullptr once it is destroyed.
  T* Get() const { return static_cast<T*>(Object::Resolve(handle_)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool Alive() const { return Get() != nullptr; }

  // A Ref of a related type when the object is one, else an empty Ref.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(Get()));
  }

  Handle GetHandle() const { return handle_; }
  bool operator==(const Ref& other) const { return handle_ == other.handle_; }

 private:
  Handle handle_;
};

}  // namespace engine

template <>
struct std::hash<engine::Handle> {
  std::size_t operator()(const engine::Handle& h) const noexcept {
    return (static_cast<std::size_t>(h.generation) << 32) ^ h.slot;
  }
};
