#pragma once
// The components one frame phase visits (FixedUpdate, Update, LateUpdate, routines), in the order they
// were added to their objects. Internal to the engine.
//
// Entries are kept sorted by the component's attach order. Removing leaves a hole that keeps its place,
// so a phase walking the list is never shifted by removals; holes are squeezed out between frames.
// Adding an entry back in the middle (a component that takes a phase again) does shift the entries
// behind it, so the walk finds its place again by order after every visit that did that.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;

class TickList {
 public:
  // Lists `component` at `order`; nothing happens when it is listed already.
  void Add(std::uint64_t order, Component* component) {
    if (entries_.empty() || entries_.back().order < order) {
      entries_.push_back(Entry{order, component});
      ++reshapes_;
      return;
    }
    auto it = Find(order);
    if (it != entries_.end() && it->order == order) {
      it->component = component;  // refills the hole it left, or is listed already
      return;
    }
    entries_.insert(it, Entry{order, component});
    ++reshapes_;
  }

  // Leaves a hole where `component` was listed (it must be the one listed at `order`).
  void Remove(std::uint64_t order, const Component* component) {
    auto it = Find(order);
    if (it == entries_.end() || it->order != order || it->component != component) return;
    it->component = nullptr;
    holes_ = true;
  }

  // Calls `visit(component)` for every listed component whose order is below `end` (those attached
  // before the phase began), in order, also when the visits add or remove entries.
  //
  // The walk keeps its own view of the array and checks one counter after a visit: removals and refills
  // change entries in place, which the view sees, and only an append or an insertion (which may move the
  // array or shift the entries behind the visited one) makes it look again, finding its place by order.
  template <class Visit>
  void ForEach(std::uint64_t end, Visit&& visit) {
    const Entry* next = entries_.data();
    const Entry* last = next + entries_.size();
    std::uint64_t reshapes = reshapes_;
    while (next != last) {
      const Entry entry = *next++;
      if (entry.order >= end) break;
      if (last - next > static_cast<std::ptrdiff_t>(kPrefetchAhead)) Prefetch(next[kPrefetchAhead].component);
      if (!entry.component) continue;
      visit(entry.component);
      if (reshapes != reshapes_) {
        reshapes = reshapes_;
        next = entries_.data() + (FindAfter(entry.order) - entries_.begin());
        last = entries_.data() + entries_.size();
      }
    }
  }

  // Squeezes the holes out. Never while a phase walks the list.
  void Compact() {
    if (!holes_) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.component == nullptr; }),
                   entries_.end());
    holes_ = false;
    ++reshapes_;
  }

  std::size_t Size() const { return entries_.size(); }  // holes included
  void Clear() {
    entries_.clear();
    holes_ = false;
    ++reshapes_;
  }

 private:
  // The components lie scattered over the heap, and a visit that runs a script pushes the next ones out
  // of the nearest caches: fetch the head of a component a few places ahead. Two lines hold the first 80
  // bytes wherever the component starts: the engine's flags and the first members of its own class
  // (which is where a class puts what its per-frame call reads).
  static constexpr std::size_t kPrefetchAhead = 4;
  static void Prefetch(const Component* component) {
    if (!component) return;  // a hole: no head to fetch, and no address to compute from it
    const char* head = reinterpret_cast<const char*>(component);
    __builtin_prefetch(head);
    __builtin_prefetch(head + 64);
  }

  struct Entry {
    std::uint64_t order;
    Component* component;  // nullptr: a hole
  };
  std::vector<Entry>::iterator Find(std::uint64_t order) {
    return std::lower_bound(entries_.begin(), entries_.end(), order,
                            [](const Entry& e, std::uint64_t o) { return e.order < o; });
  }
  std::vector<Entry>::iterator FindAfter(std::uint64_t order) {
    return std::upper_bound(entries_.begin(), entries_.end(), order,
                            [](std::uint64_t o, const Entry& e) { return o < e.order; });
  }

  std::vector<Entry> entries_;
  std::uint64_t reshapes_ = 0;  // appends, insertions, compactions and clears so far
  bool holes_ = false;
};

}  // namespace engine
