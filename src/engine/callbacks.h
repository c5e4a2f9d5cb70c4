#pragma once
// A list of listeners that a UI element calls on its event (a click, a value change, the end of a drag).
//
// Listeners run in the order added. A listener may add or remove listeners while the event is being
// delivered: a removed one that has not run yet is skipped, an added one runs from the next event on.
// An exception from a listener propagates to the caller of Invoke (the engine's callback boundary).
// A listener may carry a key (a script's function, say) by which RemoveListenersWithKey finds it again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Callbacks {
 public:
  using Id = std::uint64_t;

  Id AddListener(std::function<void(Args...)> listener, std::uintptr_t key = 0) {
    auto entry = std::make_shared<Entry>(Entry{++lastId_, key, std::move(listener)});
    entries_.push_back(entry);
    return entry->id;
  }
  void RemoveListener(Id id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->id != id) continue;
      (*it)->removed = true;
      entries_.erase(it);
      return;
    }
  }
  // Removes every listener added with `key` (not 0); returns how many there were.
  std::size_t RemoveListenersWithKey(std::uintptr_t key) {
    if (key == 0) return 0;
    std::size_t removed = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if ((*it)->key != key) {
        ++it;
        continue;
      }
      (*it)->removed = true;
      it = entries_.erase(it);
      ++removed;
    }
    return removed;
  }
  void RemoveAllListeners() {
    for (auto& entry : entries_)
      entry->removed = true;
    entries_.clear();
  }
  std::size_t Count() const { return entries_.size(); }

  void Invoke(const Args&... args) {
    // A snapshot, so that listeners changing the list cannot invalidate the walk.
    std::vector<std::shared_ptr<Entry>> snapshot = entries_;
    for (const auto& entry : snapshot)
      if (!entry->removed && entry->listener) entry->listener(args...);
  }

 private:
  struct Entry {
    Id id;
    std::uintptr_t key;
    std::function<void(Args...)> listener;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  Id lastId_ = 0;
};

}  // namespace engine
