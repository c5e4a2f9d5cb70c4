// A version list as a content server sends it: every line read, the entries kept in a table viewing the
// text, and the table checked against a plain map of the same entries (order, finds, erasures).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hotupdate/version_lists.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  auto text = std::make_shared<const std::string>(fuzz::Text(data, size));
  hotupdate::VersionTable table(text);
  std::map<std::string, std::string> expected;
  std::vector<std::string> order;
  std::size_t line = 0;
  hotupdate::ForEachLine(*text, [&](std::string_view each) {
    auto entry = hotupdate::ParseVersionLineView(each);
    if (!entry) return;
    if (!expected.count(std::string(entry->name))) order.emplace_back(entry->name);
    expected[std::string(entry->name)] = std::string(entry->version);
    table.Set(entry->name, entry->version);
    // Every third line's name leaves again.
    if (++line % 3 == 0) {
      table.Erase(entry->name);
      expected.erase(std::string(entry->name));
      std::erase(order, std::string(entry->name));
    }
  });
  if (table.Size() != expected.size()) __builtin_trap();
  std::size_t k = 0;
  for (const auto entry : table) {
    if (k >= order.size() || entry.name != order[k] || entry.version != expected[order[k]]) __builtin_trap();
    ++k;
  }
  for (const auto& [name, version] : expected)
    if (table.Find(name) != std::string_view(version)) __builtin_trap();
  return 0;
}
