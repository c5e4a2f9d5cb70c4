#pragma once
// What a bundle download does, worked out from the lists alone: which server entries take part, which
// local entries still count, which local files are out of date and go first, and where each selected
// archive comes from. No disk and no network here: the bundle root is asked through two questions
// (does a name have a place inside it, is its file there), so every case of the selection is tested as
// a table (tests/hotupdate/download_plan_test.cpp). The download routine only performs the plan.
//
// The steps keep the order the download reads its lists in (the server's, the local one, then the
// packaged one), so what they log comes in that order too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hotupdate/archive_sizes.h"
#include "hotupdate/version_lists.h"

namespace hotupdate {

using NameTest = std::function<bool(std::string_view name)>;

// Where a selected archive comes from. Unsavable: nowhere, as no file can be saved under its name (the
// download finds that out as it comes to it).
enum class ArchiveSource : std::uint8_t { Current, Package, Server, Unsavable };

struct ServerSelection {
  VersionTable all;       // every entry of the server's list whose name has a place in the root
  VersionTable selected;  // those the expect and exclude words select, in list order
};
// Step 3: the server's list (its text, which both tables view) read and selected.
ServerSelection SelectServerEntries(std::shared_ptr<const std::string> serverList,
                                    const std::vector<std::string>& expect,
                                    const std::vector<std::string>& exclude, const NameTest& hasPlace);

struct LocalState {
  VersionTable listed;  // what the local list says
  VersionTable local;   // its entries whose file is there (a file deleted by hand does not count)
};
// Step 4: the local list's lines.
LocalState ReadLocalList(const std::vector<std::string>& lines, const NameTest& hasFile);

struct DownloadPlan {
  std::vector<std::string> outOfDate;  // local names the selection lists with another version: their files go
  VersionTable onDisk;                 // the local list as it is to be before anything is fetched
  bool rewriteLocalList = false;       // onDisk differs from what the list says now
  std::vector<ArchiveSource> sources;  // per selected entry: Current, Package or Server
};
// Steps 6 and 8's choices: out-of-date local files, then each selected archive current, copied from the
// package (same version there) or fetched.
DownloadPlan PlanSources(const ServerSelection& server, const LocalState& local,
                         const std::vector<std::string>& packagedLines);

// What a plan will fetch from the server, as the scripts are told before it starts: the archives, and
// their bytes by the sizes file, unknown without one or when it lacks any of them.
struct FetchFigures {
  std::size_t archives = 0;
  std::optional<std::uint64_t> bytes;
};
FetchFigures FiguresToFetch(const DownloadPlan& plan, const VersionTable& selected,
                            const ArchiveSizes* sizes);

}  // namespace hotupdate
