// Archives and the object cache against what they stand for:
//   - opening one packed archive and reading its 1000 small text assets, against reading the same 1000
//     files from a plain folder the quickest plain way, open + fstat + read + close, each into a string
//     of its own (goal: at most 1.0x: the archive is opened once, the files one by one);
//   - a cached IABManager::GetSingleResource hit, against one lookup in a bare hash map of the same
//     objects (goal: at most 2x).
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/iab_manager.h"
#include "assets/packer.h"
#include "bench/support/ratio.h"
#include "engine/archive.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/text_asset.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;

// 1000 texts of a few hundred bytes, as a folder and as one packed archive.
struct Content {
  fs::path root;
  fs::path folder;
  fs::path archive;
  std::vector<std::string> names;

  // The folder is written first and packed from there, so both benchmarks read the same texts.
  // `names` holds bare file names that serve both as paths under `folder` and as the names given
  // to LoadAsset.
  Content() {
    // mkdtemp replaces the X's in place, so it needs a writable string rather than a literal or a
    // temporary path.
    std::string pattern = (fs::temp_directory_path() / "assets-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    folder = root / "content/texts";
    fs::create_directories(folder);
    for (int i = 0; i < kFiles; ++i) {
      std::string name = "text" + std::to_string(i) + ".lua.txt";
      std::ofstream out(folder / name, std::ios::binary);
      for (int line = 0; line < 8; ++line)
        out << "local value" << line << " = " << i * 31 + line << " -- text " << i << "\n";
      names.push_back(std::move(name));
    }
    assets::PackDescription description;
    description.archives.push_back({"texts.ab", {"texts"}, {}, {}});
    auto result = assets::Pack(description, {root / "content", root / "out", "Android", {}});
    if (!result.ok) std::fprintf(stderr, "pack failed: %s\n", result.error.c_str());
    archive = root / "out/texts.ab";
  }
  ~Content() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  static Content& Get() {
    // Built by whichever benchmark asks first, before its timed loop, and destroyed at exit, which
    // removes the temporary folder.
    static Content content;
    return content;
  }
};

// One whole file through POSIX calls: the size from fstat, then read until it is in.
std::optional<std::string> ReadWhole(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::string> bytes;
  if (::fstat(fd, &st) == 0) {
    bytes.emplace(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t at = 0;
    while (at < bytes->size()) {
      const ssize_t n = ::read(fd, bytes->data() + at, bytes->size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    bytes->resize(at);
  }
  ::close(fd);
  return bytes;
}

void BM_PlainFiles(benchmark::State& state) {
  Content& content = Content::Get();
  std::vector<std::string> paths;
  for (const auto& name : content.names)
    paths.push_back((content.folder / name).string());
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& path : paths) {
      const std::optional<std::string> bytes = ReadWhole(path.c_str());
      if (!bytes) {
        state.SkipWithError("a plain file could not be read");
        return;
      }
      total += bytes->size();
    }
    benchmark::DoNotOptimize(total);
  }
}

void BM_ArchiveOpenAndRead(benchmark::State& state) {
  Content& content = Content::Get();
  const std::string path = content.archive.string();
  for (auto _ : state) {
    // Opening is inside the timed loop, so its cost is spread over the 1000 reads that follow.
    auto archive = engine::Archive::LoadFromFile(path);
    std::size_t total = 0;
    for (const auto& name : content.names) {
      // The cast checks nothing at run time; it relies on each packed name being a text.
      auto text = std::static_pointer_cast<engine::TextAsset>(archive->LoadAsset(name));
      total += text->Bytes().size();
    }
    benchmark::DoNotOptimize(total);
    // Dropping the archive and clearing the assets is kept off the clock, so the ratio covers
    // opening and reading only.
    state.PauseTiming();
    archive.reset();
    engine::Assets::Clear();
    state.ResumeTiming();
  }
}

// The object cache holding 50 bundles of 20 resources each, and a bare map of the same 1000 objects.
struct Cache {
  std::unordered_map<std::string, std::shared_ptr<engine::Asset>> bare;
  std::string bundle = "games/bundle17.ab";
  std::string res = "res9.png";
  // Built from `bundle` and `res`, so it must be declared after them. Joining the key here keeps
  // string building out of the timed bare lookup.
  std::string bareKey = bundle + "|" + res;

  Cache() {
    for (int b = 0; b < 50; ++b) {
      std::string bundleName = "games/bundle" + std::to_string(b) + ".ab";
      for (int r = 0; r < 20; ++r) {
        std::string resName = "res" + std::to_string(r) + ".png";
        std::shared_ptr<engine::Asset> asset = engine::TextAsset::Create(resName, "x");
        // The map and the cache get the same object. b = 17 and r = 9 make
        // "games/bundle17.ab|res9.png", the entry both lookups ask for.
        bare.emplace(bundleName + "|" + resName, asset);
        assets::IABManager::LoadObj().Add(bundleName, resName, assets::AssetObj({asset}));
      }
    }
  }
  static Cache& Get() {
    static Cache cache;
    return cache;
  }
};

void BM_BareLookup(benchmark::State& state) {
  Cache& cache = Cache::Get();
  for (auto _ : state) {
    auto it = cache.bare.find(cache.bareKey);
    // Copying the pointer puts a reference count update into the baseline as well as the find.
    std::shared_ptr<engine::Asset> asset = it == cache.bare.end() ? nullptr : it->second;
    benchmark::DoNotOptimize(asset);
  }
}

void BM_CachedGetSingleResource(benchmark::State& state) {
  Cache& cache = Cache::Get();
  for (auto _ : state) {
    auto asset = assets::IABManager::GetSingleResource(cache.bundle, cache.res);
    benchmark::DoNotOptimize(asset);
  }
}

BENCHMARK(BM_PlainFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveOpenAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLookup);
BENCHMARK(BM_CachedGetSingleResource);

}  // namespace

int main(int argc, char** argv) {
  engine::log::EnableConsole(false);
  return bench::RunWithRatios(
      argc, argv, bench::Clock::kReal,
      {
          bench::Ratio::Time("archive open + 1000 reads / 1000 plain files", "BM_ArchiveOpenAndRead",
                             "BM_PlainFiles", bench::Goal::AtMost(1.0)),
          bench::Ratio::Time("cached GetSingleResource / bare hash-map lookup", "BM_CachedGetSingleResource",
                             "BM_BareLookup", bench::Goal::AtMost(2)),
      });
}
