// The `crypt` command of the real program: requests in on standard input, one answer line each out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace {

// Runs the program with `args`, standard input from `input`; returns the exit code and standard output.
std::pair<int, std::string> RunProgram(const std::vector<std::string>& args, const std::string& input) {
  testsupport::TempDir dir;
  const std::string inPath = (dir / "in.txt").string();
  const std::string outPath = (dir / "out.txt").string();
  std::ofstream(inPath, std::ios::binary) << input;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(CLIENT_PROGRAM));
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(CLIENT_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return {-1, ""};
  std::stringstream output;
  output << std::ifstream(outPath, std::ios::binary).rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output.str()};
}

TEST(CryptCommand, AnswersEachLineAndGoesOnAfterAnError) {
  const auto [code, output] =
      RunProgram({"crypt"},
                 "{\"op\":\"Base64Encode\",\"args\":[\"666f6f626172\"]}\n"
                 "{\"op\":\"NoSuchOp\",\"args\":[]}\n"
                 "{\"op\":\"Base64Decode\",\"args\":[\"QUJ\"]}\n"
                 "{\"op\":\"DhExchange\",\"args\":[\"0200000000000000\"]}\n"
                 "{\"op\":\"DhSecret\",\"args\":[\"1900000000000000\",\"0300000000000000\"]}\n"
                 "{\"op\":\"powmodp\",\"args\":[\"5\",\"6\"]}\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output,
            "{\"result\":\"Zm9vYmFy\"}\n"
            "{\"error\":\"unknown op: NoSuchOp\"}\n"
            "{\"result\":\"6572726f72\"}\n"
            "{\"result\":\"1900000000000000\"}\n"
            "{\"result\":\"093d000000000000\"}\n"  // 5^6 = 15625
            "{\"result\":\"15625\"}\n");
}

}  // namespace
