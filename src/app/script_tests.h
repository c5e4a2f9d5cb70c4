#pragma once
// `client test`: finds script test files, runs each in a process of its own (a fresh engine and Lua
// environment, on the stepped clock, with a data folder of its own), and sums them up.
//
// A test file is a Lua text whose name ends in _spec.lua or _test.lua (or the same with .txt, as the
// content's scripts are named); a folder is searched below for them, in name order. The parent starts
// `client test --child FILE` for each; the child prints one JSON line per test on standard output
// ({"status": "ok"|"fail"|"pending", "name", "message", "where"}), which the parent prints, counts and
// writes as JUnit XML. A child that ends without its results, or runs past its time limit, fails its file.

#include <filesystem>
#include <string>
#include <vector>

namespace app::scripttests {

// The test files under `paths`, sorted; false with `error` for a path that does not exist.
bool FindTestFiles(const std::vector<std::string>& paths, std::vector<std::filesystem::path>& files,
                   std::string& error);

// The NAME=VALUE pairs of `--var`, which tests read as `vars.NAME` (a path the tests need, such as a
// packed bundle root); false with `error` for a pair without "=" or with an empty name.
bool SetVars(const std::vector<std::string>& pairs, std::string& error);

// The child's work: runs every test of `file` in this process. Returns 0 (the results say the rest).
int RunFileHere(const std::filesystem::path& file);

// The parent's work: runs each file in a child, prints a line per test and "N passed, N failed", and
// writes `junitFile` when not empty. 0 when every test passed, else 1.
int RunFiles(const std::vector<std::filesystem::path>& files, const std::string& junitFile);

}  // namespace app::scripttests
