#pragma once
// The owning, ordered list of an object's children, and of the scene's roots. Internal to the engine.
//
// A scene may hold a hundred thousand siblings, and a script may destroy them all in one frame: taking
// one out must not search or shift the list. Every object knows its place in its list, so taking it out
// costs constant time and leaves a hole; the holes are squeezed out in one pass, keeping the order,
// before the list is next read (or when they make up most of it as it grows). Destroying or moving n
// siblings therefore costs time linear in n, whatever order they go in.
//
// Readers never see a hole. A walk that reads the list must not take entries out while it walks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class GameObject;

class ChildList {
 public:
  using Entries = std::vector<std::unique_ptr<GameObject>>;

  ChildList() = default;
  ~ChildList();
  ChildList(const ChildList&) = delete;
  ChildList& operator=(const ChildList&) = delete;

  // Appends `object` as the last entry.
  void Append(std::unique_ptr<GameObject> object);
  // Takes `object` out, leaving a hole; nullptr when it is not listed here.
  std::unique_ptr<GameObject> Take(GameObject* object);
  // Takes every entry out, in order, holes left out.
  Entries TakeAll();

  std::size_t Size() const { return entries_.size() - holes_; }
  bool Empty() const { return Size() == 0; }
  // The entry at `index`, or nullptr past the end.
  GameObject* At(std::size_t index) const {
    Compact();
    return index < entries_.size() ? entries_[index].get() : nullptr;
  }
  Entries::const_iterator begin() const {
    Compact();
    return entries_.begin();
  }
  Entries::const_iterator end() const {
    Compact();
    return entries_.end();
  }

  // Entries (holes included) that compactions have passed over in this process: what taking objects out
  // costs, which tests count instead of timing it.
  static std::uint64_t EntriesSqueezed() { return squeezed_; }

 private:
  // Squeezes the holes out and renumbers the places of the entries behind them.
  void Compact() const {
    if (holes_ != 0) Squeeze();
  }
  void Squeeze() const;

  // Compaction is invisible to readers (the same entries in the same order), so const readers may do it.
  mutable Entries entries_;
  mutable std::size_t holes_ = 0;
  static inline std::uint64_t squeezed_ = 0;  // main thread only, like the lists
};

}  // namespace engine
