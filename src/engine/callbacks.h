#pragma once
// A list of listeners that a UI element calls on its event (a click, a value change, the end of a drag).
//
// Listeners run in the order added. A listener may add or remove listeners while the event is being
// delivered: a removed one that has not run yet is skipped, an added one runs from the next event on.
// An exception from a listener propagates to the caller of Invoke (the engine's callback boundary).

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

  Id AddListener(std::function<void(Args...)> listener) {
    auto entry = std::make_shared<Entry>(Entry{++lastId_, std::move(listener)});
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
    std::function<void(Args...)> listener;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  Id lastId_ = 0;
};

}  // namespace engine
