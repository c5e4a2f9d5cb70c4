// The `pack` command of the real program: a content folder in, a bundle root out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program.h"
#include "support/temp_dir.h"

namespace {

// Runs the real program's `pack` on content built in temporary folders and judges it from outside,
// by exit code, printed text and the files under the output root. Write lays down the content and
// its JSON description, and Slurp and Tree read the result back. The kill test compares whole Tree
// maps to tell which of two packs a root holds. Slurp gives an empty string for a file that cannot
// be opened, so its callers cannot tell a missing file from an empty one.
std::string Slurp(const std::filesystem::path& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// Parent folders come first because an ofstream does not create them. The stream is a temporary,
// so the file is closed when the statement ends, before a program run can read it.
void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(PackCommand, WritesTheBundleRootAndPrintsItsVersionList) {
  testsupport::TempDir content, out;
  Write(content / "lua/main.lua.txt", "print('hi')");
  Write(content / "cfg/items.json", "[]");
  // The description is found as pack.json in the content folder, so no --description is passed,
  // unlike in the cycle test.
  Write(content / "pack.json",
        R"({"archives": [{"name": "lua/lua.ab", "folder": "lua", "dependencies": ["config.ab"]},
                                               {"name": "config.ab", "folder": "cfg"}],
                                  "scenes": {"LuaScript": {"LuaScript": "lua/lua.ab", "Config": "config.ab"}},
                                  "scripts": [{"bundle": "LuaScript", "bare": true}, "Config"]})");
  auto root = out / "AssetBundles/Windows";
  auto result = testsupport::RunProgram(CLIENT_PROGRAM, {"pack", "--content", content.String(), "--out",
                                                         root.string(), "--platform", "Windows"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, Slurp(root / "Versions.txt"));
  // The count also rules out a match of two empty strings above, which a missing Versions.txt and
  // no output would give.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'),
            3);  // config.ab, lua/lua.ab, recordfiles.ld
  // The first two files take their name from the last folder of the root, here Windows.
  for (const char* file : {"Windows", "Windows.manifest", "lua/lua.ab", "config.ab", "recordfiles.ld"})
    EXPECT_TRUE(std::filesystem::is_regular_file(root / file)) << file;
  EXPECT_NE(Slurp(root / "Windows.manifest").find("Dependency_0: config.ab"), std::string::npos);
}

TEST(PackCommand, RefusesACycleWithExitCodeOne) {
  testsupport::TempDir content, out;
  Write(content / "a/x.txt", "x");
  Write(content / "desc.json", R"({"archives": [{"name": "p", "folder": "a", "dependencies": ["q"]},
                                               {"name": "q", "folder": "a", "dependencies": ["p"]}]})");
  auto result =
      testsupport::RunProgram(CLIENT_PROGRAM, {"pack", "--content", content.String(), "--description",
                                               (content / "desc.json").string(), "--out", out.String()});
  EXPECT_EQ(result.code, 1);
  // The whole of stderr is compared, so the cycle has to be reported once, starting and ending at
  // p, with nothing else printed.
  EXPECT_EQ(result.err, "pack: dependency cycle: p -> q -> p\n");
  EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

// Every file below `root` with its bytes, by relative path; empty when there is no root.
std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  // A missing root sets ec and the loop does not run; incrementing with ec ends the walk on an
  // error instead of throwing. Folders get no entry, so an empty folder does not make two trees
  // differ.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file())
      files[std::filesystem::relative(it->path(), root).generic_string()] = Slurp(it->path());
  return files;
}

// Content of `archives` archives of `bytesEach` letters each, seeded so that each seed gives other bytes.
void WriteContent(const std::filesystem::path& content, unsigned seed, int archives, int bytesEach) {
  // The generator's sequence is fixed by the C++ standard, so a seed gives the same letters on
  // each run of the test.
  std::mt19937 random(seed);
  std::string description = R"({"archives": [)";
  for (int a = 0; a < archives; ++a) {
    std::string text;
    for (int i = 0; i < bytesEach; ++i)
      text += static_cast<char>('a' + random() % 26);
    Write(content / ("part" + std::to_string(a)) / "data.txt", text);
    // With two archives the text becomes {"archives": [{"name": "parts/p0.ab", "folder": "part0"},
    // {"name": "parts/p1.ab", "folder": "part1"}]}; the comma goes before every entry but the
    // first.
    description += (a ? ", " : "") + std::string(R"({"name": "parts/p)") + std::to_string(a) +
                   R"(.ab", "folder": "part)" + std::to_string(a) + R"("})";
  }
  Write(content / "pack.json", description + "]}");
}

TEST(PackCommand, AKilledPackLeavesTheOldRootOrTheCompleteNewOne) {
  testsupport::TempDir first, second, references, out;
  WriteContent(first.Path(), 1, 6, 400000);
  WriteContent(second.Path(), 2, 6, 400000);
  auto pack = [](const testsupport::TempDir& content, const std::filesystem::path& root) {
    return std::vector<std::string>{"pack", "--content", content.String(), "--out", root.string()};
  };
  // What each content packs to, and how long a whole pack takes here.
  const auto started = std::chrono::steady_clock::now();
  // The timed pack is of the second content, the one the first kill interrupts, so the measured
  // time fits that run.
  ASSERT_EQ(testsupport::RunProgram(CLIENT_PROGRAM, pack(second, references / "second")).code, 0);
  const auto whole = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(testsupport::RunProgram(CLIENT_PROGRAM, pack(first, references / "first")).code, 0);
  const std::map<std::string, std::string> trees[] = {Tree(references / "first"),
                                                      Tree(references / "second")};
  // If both contents packed to the same tree, the loop below could not tell a kept root from a
  // replaced one.
  ASSERT_NE(trees[0], trees[1]);

  const auto root = out / "AssetBundles/Android";
  ASSERT_EQ(testsupport::RunProgram(CLIENT_PROGRAM, pack(first, root)).code, 0);
  // Matches the pack of the first content just above. It flips only when a run got as far as
  // replacing the root, so after a kept root the same content is tried again.
  int current = 0;  // which tree the root holds
  int kept = 0, replaced = 0;
  constexpr int kKills = 20;
  for (int kill = 0; kill < kKills; ++kill) {
    const int next = 1 - current;
    testsupport::RunningProgram running(CLIENT_PROGRAM, pack(next ? second : first, root));
    ASSERT_TRUE(running.Started());
    // Moments spread from early in the run (reading the content) to past its end, with most of them in the
    // second half, where the new root is written and swapped in.
    std::this_thread::sleep_for(whole * (0.3 + kill / static_cast<double>(kKills)));
    running.Kill();
    // The process has to be gone before the tree is read, or the root could still change during
    // the walk.
    running.Wait();
    const auto now = Tree(root);
    if (now == trees[current]) {
      ++kept;
    } else {
      // A half-written root matches neither tree, and a missing one reads as an empty map.
      // Comparing down to a bool keeps the file contents out of the failure message.
      ASSERT_EQ(now == trees[next], true)
          << "after kill " << kill << " the root is neither the old nor the new one";
      ++replaced;
      current = next;
    }
  }
  EXPECT_EQ(kept + replaced, kKills);
  // A complete pack afterwards clears what the killed ones left beside the root.
  ASSERT_EQ(testsupport::RunProgram(CLIENT_PROGRAM, pack(first, root)).code, 0);
  // The last pack uses the first content, so the result is tree 0 whichever tree the kills left in
  // place.
  EXPECT_EQ(Tree(root), trees[0]);
  for (const auto& entry : std::filesystem::directory_iterator(root.parent_path()))
    EXPECT_EQ(entry.path(), root) << "left beside the root: " << entry.path();
}

TEST(PackCommand, ANameClashIsRefusedBeforeAnythingIsWritten) {
  testsupport::TempDir content, out;
  Write(content / "a/x.txt", "x");
  // The name lua would have to be a file for the first archive and a folder for the second, which
  // no file system allows.
  Write(content / "pack.json",
        R"({"archives": [{"name": "lua", "folder": "a"}, {"name": "lua/base.ab", "folder": "a"}]})");
  auto result =
      testsupport::RunProgram(CLIENT_PROGRAM, {"pack", "--content", content.String(), "--out", out.String()});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err,
            "pack: archive name 'lua/base.ab' needs a folder 'lua', which is also the name of an archive\n");
  EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

}  // namespace

namespace {

// Every Lua text is compiled as the client loads it: one broken text refuses the whole pack, naming each
// broken text by its path below the content folder and its line, and the old root stays as it was.
TEST(PackCommand, RefusesLuaTextsThatDoNotCompileAndWritesNothing) {
  testsupport::TempDir content, out;
  Write(content / "lua/main.lua.txt", "print('hi')");
  Write(content / "lua/ui/login.lua.txt", "local a = 1\nfunction open(\n  return a\nend\n");
  Write(content / "lua/ui/fine.lua.txt", "return {}");
  Write(content / "cfg/items.txt", "not = lua = at all");  // configuration, not a script
  Write(content / "art/hud.lua", "x = = 2");                // a Lua text outside the script bundles
  Write(content / "pack.json",
        R"({"archives": [{"name": "lua/lua.ab", "folder": "lua"}, {"name": "config.ab", "folder": "cfg"},
                         {"name": "art.ab", "folder": "art"}],
            "scenes": {"LuaScript": {"Game": "lua/lua.ab", "Config": "config.ab"}},
            "scripts": ["Game", "Config"]})");
  const auto root = out / "AssetBundles/Android";
  Write(root / "Versions.txt", "");  // an older root, which must survive the refusal
  auto result =
      testsupport::RunProgram(CLIENT_PROGRAM, {"pack", "--content", content.String(), "--out", root.string()});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "lua/ui/login.lua.txt:3: <name> or '...' expected near 'return'\n"
            "art/hud.lua:1: unexpected symbol near '='\n"
            "pack: 2 Lua texts do not compile; nothing was written\n");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out.Path()))
    left.push_back(entry.path().lexically_relative(out.Path()).generic_string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"AssetBundles", "AssetBundles/Android",
                                            "AssetBundles/Android/Versions.txt"}));
}

}  // namespace
