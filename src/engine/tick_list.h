#pragma once
// The components one frame phase visits (FixedUpdate, Update, LateUpdate, routines), in the order they
// were added to their objects. Internal to the engine.
//
// Entries are kept sorted by the component's attach order. Removing leaves a hole that keeps its place,
// so a phase walking the list is never shifted by removals; holes are squeezed out between frames.
// Adding an entry back in the middle (a component that takes a phase again) does shift the entries
// behind it, so the walk finds its place again by order after every visit that did that.
//
// The Update phase walks several lists at once, merged by order (the Update list and the update
// batches, engine/update_batch.h): each list then has a Walk, which holds its place between the visits
// of the other lists, and every walk passes over what any of them has passed.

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
    // Only a real change counts as an addition: a walk gives up its run at every one.
    if (entries_.empty() || entries_.back().order < order) {
      entries_.push_back(Entry{order, component});
      ++reshapes_;
      ++additions_;
      return;
    }
    auto it = Find(order);
    if (it != entries_.end() && it->order == order) {
      if (it->component != component) {  // refills the hole it left; else it is listed already
        it->component = component;
        ++additions_;
      }
      return;
    }
    entries_.insert(it, Entry{order, component});
    ++reshapes_;
    ++additions_;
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

  // One list's part of a merged walk over the entries whose order is below `end`.
 private:
  struct Entry;

 public:
  class Walk {
   public:
    Walk(TickList& list, std::uint64_t end)
        : list_(&list),
          next_(list.entries_.data()),
          last_(next_ + list.entries_.size()),
          reshapes_(list.reshapes_),
          end_(end) {}

    // The order of the first listed component after `passed` (the order of the last entry visited or
    // passed over by any list of the walk, 0 before the first), or the end when there is none below it.
    // An entry refilled at or before `passed` is not visited, as in ForEach; holes after it are looked
    // past but kept, since a refill may fill one before the walk comes to it.
    std::uint64_t NextOrder(std::uint64_t passed) {
      if (reshapes_ != list_->reshapes_) {
        reshapes_ = list_->reshapes_;
        next_ = list_->entries_.data() + (list_->FindAfter(passed) - list_->entries_.begin());
        last_ = list_->entries_.data() + list_->entries_.size();
        peek_ = next_;
      }
      while (next_ != last_ && next_->order <= passed)
        ++next_;
      // The holes looked past stay holes until some list takes an entry.
      if (peekAdditions_ != additions_ || peek_ < next_) {
        peek_ = next_;
        peekAdditions_ = additions_;
      }
      while (peek_ != last_ && !peek_->component)
        ++peek_;
      return peek_ != last_ && peek_->order < end_ ? peek_->order : end_;
    }
    // Steps past the entry NextOrder named (which must be below the end) and returns its component.
    Component* Take() {
      next_ = peek_;
      return Step();
    }
    // Begins a run: TakeInRun gives the components listed from here on whose order is below `limit`.
    void BeginRun(std::uint64_t limit) {
      stop_ =
          std::lower_bound(next_, last_, limit, [](const Entry& e, std::uint64_t o) { return e.order < o; });
    }
    // The next listed component of the run while no list has taken an entry since `additions`
    // (TickList::Additions()), which might come before it or move this list; else nullptr, leaving the
    // place to NextOrder. Holes are passed over.
    Component* TakeInRun(std::uint64_t additions) {
      while (additions == additions_ && next_ != stop_) {
        if (Component* component = Step()) return component;
      }
      return nullptr;
    }
    // The order of the last entry taken, or `passed` when that is later.
    std::uint64_t Passed(std::uint64_t passed) const { return std::max(taken_, passed); }

   private:
    // Steps past the entry at next_ (a hole or not) and returns its component.
    Component* Step() {
      if (last_ - next_ > static_cast<std::ptrdiff_t>(kPrefetchAhead))
        Prefetch(next_[kPrefetchAhead].component);
      taken_ = next_->order;  // kept, not read back: the array may move during the visit
      return (next_++)->component;
    }

    TickList* list_;
    const Entry* next_;
    const Entry* last_;
    const Entry* peek_ = next_;  // the first entry after next_ that NextOrder found listed
    std::uint64_t peekAdditions_ = additions_;
    const Entry* stop_ = nullptr;  // the end of the current run
    std::uint64_t taken_ = 0;      // the order of the last entry taken
    std::uint64_t reshapes_;
    std::uint64_t end_;
  };

  // Entries taken by every list so far (appends, insertions and refills): a walk that saw the same count
  // knows no list gained an entry ahead of it. Main thread only.
  static std::uint64_t Additions() { return additions_; }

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

  static inline std::uint64_t additions_ = 0;
  std::vector<Entry> entries_;
  std::uint64_t reshapes_ = 0;  // appends, insertions, compactions and clears so far
  bool holes_ = false;
};

}  // namespace engine
