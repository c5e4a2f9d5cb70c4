#pragma once
// A hash map from text that also remembers insertion order, so that "release everything" walks the
// entries in the order they came and the logs read the same on every run. Lookups take string_view
// without building a std::string.

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace assets {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <class V>
class OrderedTable {
 public:
  V* Find(std::string_view key) {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  const V* Find(std::string_view key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  bool Contains(std::string_view key) const { return map_.find(key) != map_.end(); }
  // Adds the pair when the key is new; returns the value under the key either way.
  V& Insert(std::string key, V value) {
    auto [it, added] = map_.try_emplace(key, std::move(value));
    if (added) order_.push_back(std::move(key));
    return it->second;
  }
  bool Erase(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) return false;
    map_.erase(it);
    order_.erase(std::find(order_.begin(), order_.end(), key));
    return true;
  }
  // The keys in insertion order, copied, so the caller may change the table while walking them.
  std::vector<std::string> Keys() const { return order_; }
  std::size_t Size() const { return map_.size(); }
  bool Empty() const { return map_.empty(); }
  void Clear() {
    map_.clear();
    order_.clear();
  }

 private:
  std::unordered_map<std::string, V, TextHash, std::equal_to<>> map_;
  std::vector<std::string> order_;
};

}  // namespace assets
