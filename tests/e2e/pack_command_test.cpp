// The `pack` command of the real program: a content folder in, a bundle root out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/temp_dir.h"

namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(PackCommand, WritesTheBundleRootAndPrintsItsVersionList) {
  testsupport::TempDir content, out;
  Write(content / "lua/main.lua.txt", "print('hi')");
  Write(content / "cfg/items.json", "[]");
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
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'),
            3);  // config.ab, lua/lua.ab, recordfiles.ld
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
  EXPECT_EQ(result.err, "pack: dependency cycle: p -> q -> p\n");
  EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

}  // namespace
