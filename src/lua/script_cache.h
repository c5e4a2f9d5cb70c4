#pragma once
// The in-memory caches of the game's script, configuration and protocol texts, filled once before the
// game starts so that `require` and the scripts' lookups never wait.
//
// An entry exists from the moment it is requested and stays empty until its reply arrives. HotUpdateTool
// owns the caches; the Lua host reaches them through the ScriptCacheHost on its own scene object.
// Main thread only.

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
  // Files the loaded text of `entry` in the cache of its kind (a script as its UTF-8 bytes).
  void File(const std::string& entry, std::string_view text) {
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
  void RequestLuaScript(const std::string& name) { luaScriptCache_.Request(name); }
  void RequestConfig(const std::string& name) { configCache_.Request(name); }
  void RequestPb(const std::string& name) { pbCache_.Request(name); }

  void SaveLuaScript(const std::string& name, script::Bytes content) {
    luaScriptCache_.Store(name, std::move(content));
  }
  void SaveConfig(const std::string& name, std::string content) {
    configCache_.Store(name, std::move(content));
  }
  void SavePb(const std::string& name, std::string content) { pbCache_.Store(name, std::move(content)); }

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
  OrderedCache<script::Bytes> luaScriptCache_;
  OrderedCache<std::string> configCache_;
  OrderedCache<std::string> pbCache_;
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
