// `client pack` at scale: 10,000 archives of one small text each, packed into a bundle root, against
// writing the same files (the archives, the manifest, the version list, the record bundle: the bundle
// root's bytes as the pack left them) atomically with one group commit (engine::StagedFiles), the least
// any writer of that many durable files must do. Goal: the pack within 2x of that.
//
// Each pass starts with nothing unwritten from the one before (a sync while the clock is stopped), so
// neither side pays for the other's files. One iteration is a whole run of 10,000; the harness runs it
// once per pass.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/packer.h"
#include "bench/support/ratio.h"
#include "engine/file_io.h"
#include "engine/log.h"

namespace {

namespace fs = std::filesystem;

constexpr int kArchives = 10000;

struct Content {
  fs::path root;
  assets::PackDescription description;
  // The bundle root the pack writes, file by file (relative name, bytes), for the baseline.
  std::vector<std::pair<std::string, std::string>> files;
  bool ok = false;

  Content() {
    std::string pattern = (fs::temp_directory_path() / "pack-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    const fs::path texts = root / "content/texts";
    fs::create_directories(texts);
    std::string error;
    for (int i = 0; i < kArchives; ++i) {
      const std::string name = "t" + std::to_string(i) + ".lua.txt";
      std::string text;
      for (int line = 0; line < 8; ++line)
        text += "local value" + std::to_string(line) + " = " + std::to_string(i * 31 + line) + "\n";
      std::ofstream(texts / name, std::ios::binary) << text;
      description.archives.push_back({"texts/t" + std::to_string(i) + ".ab", {}, {"texts/" + name}, {}});
    }
    if (!Pack()) return;
    for (const auto& entry : fs::recursive_directory_iterator(Out())) {
      if (!entry.is_regular_file()) continue;
      auto bytes = engine::ReadFileBounded(entry.path(), std::uint64_t{1} << 30, error);
      if (!bytes) {
        std::fprintf(stderr, "cannot read the bundle root: %s\n", error.c_str());
        return;
      }
      files.emplace_back(entry.path().lexically_relative(Out()).generic_string(), std::move(*bytes));
    }
    ok = true;
  }
  ~Content() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path Out() const { return root / "out"; }
  bool Pack() const {
    auto result = assets::Pack(description, {root / "content", Out(), "Android", {}, {}});
    if (!result.ok) std::fprintf(stderr, "pack failed: %s\n", result.error.c_str());
    return result.ok;
  }

  static Content& Get() {
    static Content content;
    return content;
  }
};

void BM_Pack10000OneFileArchives(benchmark::State& state) {
  Content& content = Content::Get();
  if (!content.ok) {
    state.SkipWithError("no content");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
    if (!content.Pack()) {
      state.SkipWithError("pack failed");
      return;
    }
  }
}

void BM_GroupCommitOfTheSameFiles(benchmark::State& state) {
  Content& content = Content::Get();
  if (!content.ok) {
    state.SkipWithError("no content");
    return;
  }
  const fs::path target = content.root / "group";
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
    engine::StagedFiles staged;
    for (const auto& [name, bytes] : content.files) {
      if (!staged.Stage(target / name, bytes, error)) break;
    }
    if (!error.empty() || !staged.Commit(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}

BENCHMARK(BM_Pack10000OneFileArchives)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GroupCommitOfTheSameFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  engine::log::EnableConsole(false);
  // A pass is one whole run of 10,000 files: one pass per round is enough, and five rounds.
  std::vector<char*> args(argv, argv + argc);
  std::string passes = "--ratio_passes=1", rounds = "--ratio_rounds=5";
  args.insert(args.begin() + 1, {passes.data(), rounds.data()});
  int count = static_cast<int>(args.size());
  return bench::RunWithRatios(count, args.data(), bench::Clock::kReal,
                              {
                                  bench::Ratio::Time("pack of 10000 one-file archives / the same files "
                                                     "written with one group commit",
                                                     "BM_Pack10000OneFileArchives",
                                                     "BM_GroupCommitOfTheSameFiles", bench::Goal::AtMost(2)),
                              });
}
