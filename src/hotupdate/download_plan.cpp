/*
 * Works out, without touching the disk itself, what an update has to do. The server's list is
 * narrowed to the wanted entries and the local list to the files that exist; comparing the two
 * gives the files to delete, the list to write and a source for each wanted archive. The download
 * count and size are then added up from that plan.
 */
#include "hotupdate/download_plan.h"

#include <algorithm>

namespace hotupdate {

ServerSelection SelectServerEntries(std::shared_ptr<const std::string> serverList,
                                    const std::vector<std::string>& expect,
                                    const std::vector<std::string>& exclude, const NameTest& hasPlace) {
  ServerSelection selection{VersionTable(serverList), VersionTable(serverList)};
  const auto lineCount =
      static_cast<std::size_t>(std::count(serverList->begin(), serverList->end(), '\n')) + 1;
  selection.all.Reserve(lineCount);
  // With a filter the selection may be far smaller than the list, so room for every line is
  // reserved only without one.
  if (expect.empty() && exclude.empty()) selection.selected.Reserve(lineCount);
  ForEachLine(*serverList, [&](std::string_view line) {
    auto entry = ParseVersionLineView(line);
    // A name without a place enters neither table, so later steps never plan a fetch for it.
    if (!entry || !hasPlace(entry->name)) return;
    selection.all.Set(entry->name, entry->version);
    if (IsSelected(line, expect, exclude)) selection.selected.Set(entry->name, entry->version);
  });
  return selection;
}

LocalState ReadLocalList(const std::vector<std::string>& lines, const NameTest& hasFile) {
  LocalState state;
  for (const auto& line : lines) {
    auto entry = ParseVersionLineView(line);
    if (!entry) continue;
    state.listed.Set(entry->name, entry->version);
    // An entry whose file is gone stays in `listed` only. That difference is what later makes
    // PlanSources ask for a rewrite.
    if (hasFile(entry->name)) state.local.Set(entry->name, entry->version);
  }
  return state;
}

DownloadPlan PlanSources(const ServerSelection& server, const LocalState& local,
                         const std::vector<std::string>& packagedLines) {
  DownloadPlan plan;
  VersionTable packaged;
  for (const auto& line : packagedLines)
    if (auto entry = ParseVersionLineView(line)) packaged.Set(entry->name, entry->version);
  // Out-of-date files go, and so do their entries, before anything replaces them: the list on disk
  // never claims a version for a file that is about to change.
  plan.onDisk = local.local;
  // Walks the local table and erases from the copy, so the loop's own table does not change. With
  // local a#1, b#2, c#3 and selected a#1, b#5, only b is out of date; c is not selected and keeps
  // its file and entry.
  for (const auto entry : local.local) {
    auto wanted = server.selected.Find(entry.name);
    if (wanted && *wanted != entry.version) {
      plan.outOfDate.emplace_back(entry.name);
      plan.onDisk.Erase(entry.name);
    }
  }
  plan.rewriteLocalList = !(plan.onDisk == local.listed);
  plan.sources.reserve(server.selected.Size());
  // One source is added per selected entry, in table order, so source k belongs to entry k;
  // FiguresToFetch relies on this. A current local file wins over a packaged one, and the server
  // is the last resort.
  for (const auto entry : server.selected) {
    if (local.local.Has(entry.name, entry.version))
      plan.sources.push_back(ArchiveSource::Current);
    else if (packaged.Has(entry.name, entry.version))
      plan.sources.push_back(ArchiveSource::Package);
    else
      plan.sources.push_back(ArchiveSource::Server);
  }
  return plan;
}

// `selected` must be the table the plan was made from. One unknown size drops the byte total, but
// archives are still counted: sizes 10, 20 and unknown give 3 archives and no total.
FetchFigures FiguresToFetch(const DownloadPlan& plan, const VersionTable& selected,
                            const ArchiveSizes* sizes) {
  FetchFigures figures;
  std::uint64_t bytes = 0;
  bool known = sizes != nullptr;
  for (std::size_t k = 0; k < plan.sources.size(); ++k) {
    if (plan.sources[k] != ArchiveSource::Server) continue;
    ++figures.archives;
    if (!known) continue;
    const auto entry = selected.At(k);
    const auto size = sizes->BytesOf(entry.name, entry.version);
    if (size)
      bytes += *size;
    else
      known = false;
  }
  if (known) figures.bytes = bytes;
  return figures;
}

}  // namespace hotupdate
