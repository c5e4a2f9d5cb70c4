// The `pack` command of the real program: a content folder in, a bundle root out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

std::string Slurp(const std::filesystem::path& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

Outcome RunProgram(const std::vector<std::string>& args) {
  testsupport::TempDir dir;
  const std::string outPath = (dir / "out.txt").string(), errPath = (dir / "err.txt").string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(CLIENT_PROGRAM)};
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(CLIENT_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return {};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(outPath), Slurp(errPath)};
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
  auto result =
      RunProgram({"pack", "--content", content.String(), "--out", root.string(), "--platform", "Windows"});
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
  auto result = RunProgram({"pack", "--content", content.String(), "--description",
                            (content / "desc.json").string(), "--out", out.String()});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "pack: dependency cycle: p -> q -> p\n");
  EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

}  // namespace
