#pragma once
// The in-memory caches of the game's script, configuration and protocol texts, filled once before the
// game starts so that `require` and the scripts' lookups never wait.
//
// An entry exists from the moment it is requested and stays empty until its reply arrives. HotUpdateTool
// owns the caches; the Lua host reaches them through the ScriptCacheHost on its own scene object.
// Main thread only.
//
// The texts are held for the scripts, which can store as many as they like (HotUpdateTool:SaveLuaScript
// and its kin), so they count against the scripts' memory budget (script::LuaEnv::ReserveStored, the
// client's environment): each entry its name, its value and kEntryOverhead. A text that would pass the
// budget is refused: the entry stays as it was, and the error says so.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/stack.h"

namespace lua {

// Name -> value, in the order names were first added; a value stays empty until it is stored.
template <class V>
class OrderedCache {
 public:
  // Adds `name` with an empty value, or empties the value it has: a new request waits for its reply.
  void Request(const std::string& name) {
    auto it = index_.find(name);
    if (it == index_.end()) {
      Insert(name, std::nullopt);
    } else if (entries_[it->second].second) {
      entries_[it->second].second.reset();
      ++empty_;
    }
  }
  // Inserts or replaces.
  void Store(const std::string& name, V value) {
    auto it = index_.find(name);
    if (it == index_.end()) {
      Insert(name, std::move(value));
      return;
    }
    auto& slot = entries_[it->second].second;
    if (!slot) --empty_;
    slot = std::move(value);
  }
  // The stored value; none when the name is absent or its value has not arrived.
  const V* Find(std::string_view name) const {
    auto it = index_.find(std::string(name));
    if (it == index_.end() || !entries_[it->second].second) return nullptr;
    return &*entries_[it->second].second;
  }
  // What an entry of `name` with a value of `valueBytes` costs in the budget.
  static std::size_t Cost(std::string_view name, std::size_t valueBytes);
  // The cost now of `name`'s entry: none when absent, its name alone while it waits for its value.
  std::size_t CostOf(const std::string& name) const {
    auto it = index_.find(name);
    if (it == index_.end()) return 0;
    const auto& value = entries_[it->second].second;
    return Cost(name, value ? value->size() : 0);
  }
  // Constant time: the host asks after every one of a few thousand replies.
  bool AllFilled() const { return empty_ == 0; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& entry : entries_)
      names.push_back(entry.first);
    return names;
  }
  std::size_t Size() const { return entries_.size(); }

 private:
  void Insert(const std::string& name, std::optional<V> value) {
    if (!value) ++empty_;
    index_.emplace(name, entries_.size());
    entries_.emplace_back(name, std::move(value));
  }
  std::vector<std::pair<std::string, std::optional<V>>> entries_;
  std::unordered_map<std::string, std::size_t> index_;
  std::size_t empty_ = 0;  // entries without a value
};

// Each entry costs its name twice (the list and the index) and its bookkeeping, besides its value.
inline constexpr std::size_t kEntryOverhead = 96;
template <class V>
std::size_t OrderedCache<V>::Cost(std::string_view name, std::size_t valueBytes) {
  return 2 * name.size() + valueBytes + kEntryOverhead;
}

class ScriptCache {
 public:
  // Which cache an entry of the script list fills: "Config/" anywhere in the entry makes a configuration
  // text; else "Protobuf/" a protocol text; else a script.
  enum class Kind { LuaScript, Config, Pb };
  static Kind KindOf(std::string_view entry) {
    if (entry.find("Config/") != std::string_view::npos) return Kind::Config;
    if (entry.find("Protobuf/") != std::string_view::npos) return Kind::Pb;
    return Kind::LuaScript;
  }

  // Adds `entry`, empty, to the cache of its kind (the request side of HotUpdateTool does this before
  // asking for its text); an entry requested again is emptied until its new text is filed.
  void Request(const std::string& entry) {
    switch (KindOf(entry)) {
      case Kind::Config:
        return RequestConfig(entry);
      case Kind::Pb:
        return RequestPb(entry);
      case Kind::LuaScript:
        return RequestLuaScript(entry);
    }
  }
  // Files the loaded text of `entry` in the cache of its kind (a script as its UTF-8 bytes); false (logged)
  // when the scripts' memory budget has no room for it.
  bool File(const std::string& entry, std::string_view text) {
    switch (KindOf(entry)) {
      case Kind::Config:
        return SaveConfig(entry, std::string(text));
      case Kind::Pb:
        return SavePb(entry, std::string(text));
      case Kind::LuaScript:
        return SaveLuaScript(entry, script::Bytes(text.begin(), text.end()));
    }
  }

  // The same for a cache named by the caller.
  void RequestLuaScript(const std::string& name) { Request(luaScriptCache_, name); }
  void RequestConfig(const std::string& name) { Request(configCache_, name); }
  void RequestPb(const std::string& name) { Request(pbCache_, name); }

  // Stores (or replaces) a text; false, with the entry left as it was, when the scripts' memory budget
  // has no room for it: `refusal` then holds why (else the refusal is logged).
  bool SaveLuaScript(const std::string& name, script::Bytes content, std::string* refusal = nullptr) {
    return Store(luaScriptCache_, name, std::move(content), refusal);
  }
  bool SaveConfig(const std::string& name, std::string content, std::string* refusal = nullptr) {
    return Store(configCache_, name, std::move(content), refusal);
  }
  bool SavePb(const std::string& name, std::string content, std::string* refusal = nullptr) {
    return Store(pbCache_, name, std::move(content), refusal);
  }

  ScriptCache() = default;
  ~ScriptCache();
  ScriptCache(const ScriptCache&) = delete;
  ScriptCache& operator=(const ScriptCache&) = delete;

  // What the entries cost in the scripts' budget now.
  std::size_t StoredBytes() const { return charged_; }

  // False while any entry of the script, then configuration, then protocol cache is empty; true
  // otherwise, also when nothing was requested.
  bool IsLuaCacheFinished() const {
    return luaScriptCache_.AllFilled() && configCache_.AllFilled() && pbCache_.AllFilled();
  }

  // The stored script; none for a name that is absent or has not arrived.
  std::optional<script::Bytes> GetLuaScriptContent(std::string_view name) const {
    const script::Bytes* found = luaScriptCache_.Find(name);
    return found ? std::optional<script::Bytes>(*found) : std::nullopt;
  }
  // The stored texts; "" for a name that is absent or has not arrived.
  std::string GetConfigContent(std::string_view name) const {
    const std::string* found = configCache_.Find(name);
    return found ? *found : std::string();
  }
  std::string GetPbContent(std::string_view name) const {
    const std::string* found = pbCache_.Find(name);
    return found ? *found : std::string();
  }
  // Every protocol entry name, in the order the entries were added.
  std::vector<std::string> GetPbKeys() const { return pbCache_.Names(); }

  const OrderedCache<script::Bytes>& LuaScripts() const { return luaScriptCache_; }
  const OrderedCache<std::string>& Configs() const { return configCache_; }
  const OrderedCache<std::string>& Pbs() const { return pbCache_; }

 private:
  template <class V>
  void Request(OrderedCache<V>& cache, const std::string& name) {
    const std::size_t before = cache.CostOf(name);
    if (!Charge(before, OrderedCache<V>::Cost(name, 0), name, nullptr)) return;
    cache.Request(name);
  }
  template <class V>
  bool Store(OrderedCache<V>& cache, const std::string& name, V value, std::string* refusal) {
    const std::size_t before = cache.CostOf(name);
    if (!Charge(before, OrderedCache<V>::Cost(name, value.size()), name, refusal)) return false;
    cache.Store(name, std::move(value));
    return true;
  }
  // Moves the charge on the client's environment from `before` to `after` bytes for `name`'s entry;
  // false (nothing charged, the refusal written to `refusal` or the log) when a rise does not fit.
  bool Charge(std::size_t before, std::size_t after, const std::string& name, std::string* refusal);

  OrderedCache<script::Bytes> luaScriptCache_;
  OrderedCache<std::string> configCache_;
  OrderedCache<std::string> pbCache_;
  std::size_t charged_ = 0;  // charged on the client's environment
};

// Implemented by the component that owns the caches (hotupdate::HotUpdateTool), so that the Lua host
// finds them on its own object without depending on the hot-update module.
class ScriptCacheHost {
 public:
  virtual ScriptCache& GetScriptCache() = 0;

 protected:
  ~ScriptCacheHost() = default;
};

}  // namespace lua
