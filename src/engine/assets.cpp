/*
 * Keeps registered assets in one process-wide table, as a vector that owns them in order and a set
 * of their addresses for quick membership tests. Every change updates both under the mutex, so
 * they hold the same assets. The functions that drop assets move them out first and let them be
 * destroyed after the lock is released, because a destructor that called back into the table would
 * otherwise deadlock.
 */
#include "engine/assets.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace engine {
namespace {

struct Table {
  std::mutex mutex;  // guards both members: loaders may register from worker threads
  std::vector<std::shared_ptr<Asset>> assets;  // in the order registered
  std::unordered_set<const Asset*> members;
};

Table& GetTable() {
  static Table table;
  return table;
}

}  // namespace

void Assets::Add(std::shared_ptr<Asset> asset) {
  if (!asset) return;
  Table& table = GetTable();
  std::lock_guard lock(table.mutex);
  // Identity is the address, so different assets may share a name.
  if (table.members.insert(asset.get()).second) table.assets.push_back(std::move(asset));
}

std::shared_ptr<Asset> Assets::Find(std::string_view name) {
  auto found = Named(name);
  return found.empty() ? nullptr : found.front();
}

std::vector<std::shared_ptr<Asset>> Assets::Named(std::string_view name) {
  Table& table = GetTable();
  std::lock_guard lock(table.mutex);
  std::vector<std::shared_ptr<Asset>> found;
  // The returned pointers count as users, so UnloadUnusedAssets spares these assets while the
  // caller holds them.
  for (const auto& asset : table.assets)
    if (asset->Name() == name) found.push_back(asset);
  return found;
}

bool Assets::Contains(const Asset& asset) {
  Table& table = GetTable();
  std::lock_guard lock(table.mutex);
  return table.members.contains(&asset);
}

bool Assets::Unload(const Asset& asset) {
  std::shared_ptr<Asset> dropped;  // released after the lock: its destructor may release other assets
  Table& table = GetTable();
  std::lock_guard lock(table.mutex);
  if (!table.members.erase(&asset)) return false;
  // The search can't fail, since the set just confirmed the address.
  auto it =
      std::find_if(table.assets.begin(), table.assets.end(), [&](auto& a) { return a.get() == &asset; });
  dropped = std::move(*it);
  table.assets.erase(it);
  return true;
}

std::size_t Assets::UnloadUnusedAssets() {
  Table& table = GetTable();
  std::size_t total = 0;
  for (;;) {
    // Local to the round, so these assets die before the next count. With a sprite holding the
    // last outside use of its texture, round one drops the sprite, round two the texture, round
    // three finds nothing and 2 is returned.
    std::vector<std::shared_ptr<Asset>> unused;
    {
      std::lock_guard lock(table.mutex);
      auto keep = std::stable_partition(table.assets.begin(), table.assets.end(),
                                        [](const auto& asset) { return asset.use_count() > 1; });
      for (auto it = keep; it != table.assets.end(); ++it) {
        // The address must be read before the move below empties the pointer.
        table.members.erase(it->get());
        unused.push_back(std::move(*it));
      }
      table.assets.erase(keep, table.assets.end());
    }
    if (unused.empty()) return total;
    total += unused.size();
    // Destroying these may leave assets they held (a sprite's texture) used by nothing but the table,
    // which the next round finds.
  }
}

std::size_t Assets::Count() {
  Table& table = GetTable();
  std::lock_guard lock(table.mutex);
  return table.assets.size();
}

void Assets::Clear() {
  std::vector<std::shared_ptr<Asset>> all;
  {
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    all.swap(table.assets);
    table.members.clear();
  }
}

}  // namespace engine
