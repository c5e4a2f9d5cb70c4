#pragma once
// The map from message ID to the head of its listener list, keyed directly by the 16-bit ID: a table
// of 256 pages of 256 heads, a page made when its first ID is added. A lookup is two loads and no
// hashing, which keeps a send close to the cost of the calls it makes. An empty head means the ID is
// absent.

#include <array>
#include <cstdint>
#include <memory>

#include "framework/event_node.h"

namespace framework {

class IdTable {
 public:
  // The head of id's list, nullptr when id is absent.
  EventNode* Find(std::uint16_t id) const {
    const Page* page = pages_[id >> 8].get();
    return page ? (*page)[id & 0xff] : nullptr;
  }
  // The head slot of id, made when missing; storing nullptr in it removes id.
  EventNode*& Slot(std::uint16_t id) {
    auto& page = pages_[id >> 8];
    if (!page) page = std::make_unique<Page>();
    return (*page)[id & 0xff];
  }
  // Calls f(id, head) for every present ID, in increasing ID order; f may clear the head it is given.
  template <class F>
  void ForEach(F&& f) {
    for (std::size_t high = 0; high < pages_.size(); ++high) {
      if (!pages_[high]) continue;
      Page& page = *pages_[high];
      for (std::size_t low = 0; low < page.size(); ++low)
        if (page[low]) f(static_cast<std::uint16_t>(high << 8 | low), page[low]);
    }
  }

 private:
  using Page = std::array<EventNode*, 256>;
  std::array<std::unique_ptr<Page>, 256> pages_{};
};

}  // namespace framework
