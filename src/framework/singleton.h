#pragma once
// A process-wide object of type T, created on first use.
//
//   class Session : public Singleton<Session> {
//     friend class Singleton<Session>;
//     Session() = default;
//     void Init() override;
//   };
//
// Creation happens at most once, under a class-wide lock, and is safe from any thread; reads after it take
// no lock. Init runs exactly once, on the new object before anyone can see it (C++ cannot dispatch to an
// override from the base's constructor, so it runs right after construction instead). When construction
// or Init throws, the exception reaches the caller, nothing is stored and the next access tries again.
// The object lives until the process ends.

#include <atomic>
#include <mutex>

namespace framework {

template <class T>
class Singleton {
 public:
  static T& Instance() {
    if (T* existing = instance_.load(std::memory_order_acquire)) return *existing;
    std::lock_guard lock(SysLock());
    if (T* existing = instance_.load(std::memory_order_relaxed)) return *existing;
    T* created = new T();
    try {
      static_cast<Singleton*>(created)->Init();
    } catch (...) {
      delete created;
      throw;
    }
    instance_.store(created, std::memory_order_release);
    return *created;
  }

  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

 protected:
  Singleton() = default;
  virtual ~Singleton() = default;
  virtual void Init() {}

 private:
  static std::mutex& SysLock() {
    static std::mutex syslock;
    return syslock;
  }
  inline static std::atomic<T*> instance_{nullptr};
};

}  // namespace framework
