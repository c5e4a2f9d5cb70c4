// The `serve` command of the real program: both substitute servers on free loopback ports, a log line
// for what they saw, and a clean stop after --seconds.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/program.h"

namespace {

TEST(ServeCommand, ServesTheLoginHandshakesFirstLineAndLogsWhatItSaw) {
  testsupport::RunningProgram program(CLIENT_PROGRAM, {"serve", "--seconds", "2"},
                                      {.mergeErrors = true, .timeLimit = std::chrono::seconds(20)});
  ASSERT_TRUE(program.Started());

  int loginPort = 0, gamePort = 0;
  for (std::string line; loginPort == 0 && !(line = program.Line()).empty();) {
    std::sscanf(line.c_str(), "serve: login server 127.0.0.1:%d, game server 127.0.0.1:%d", &loginPort,
                &gamePort);
  }
  ASSERT_GT(loginPort, 0);
  EXPECT_GT(gamePort, 0);

  // The login server speaks first: Base64 of an 8-byte challenge and a line feed.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(loginPort));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string challenge;
  char c = 0;
  pollfd p{s, POLLIN, 0};
  while (challenge.size() < 64 && poll(&p, 1, 5000) > 0 && read(s, &c, 1) == 1 && c != '\n')
    challenge += c;
  close(s);
  EXPECT_EQ(challenge.size(), 12u) << challenge;

  bool sawChallenge = false, sawClose = false, stopped = false;
  for (std::string line; !stopped && !(line = program.Line()).empty();) {
    sawChallenge |= line == "login: challenge sent";
    sawClose |= line == "login: client closed";
    stopped |= line == "serve: stopped";
  }
  EXPECT_TRUE(sawChallenge);
  EXPECT_TRUE(sawClose);
  EXPECT_TRUE(stopped);

  if (!stopped) program.Terminate();
  EXPECT_EQ(program.Wait().code, 0);
}

// A push that is not module:message:text is refused before any server starts.
TEST(ServeCommand, RefusesAPushAfterAuthThatIsNotModuleMessageText) {
  for (const char* option : {"3:news", "x:102:news", "3:70000:news", "-1:2:news"}) {
    const testsupport::ProgramResult run =
        testsupport::RunProgram(CLIENT_PROGRAM, {"serve", "--seconds", "1", "--push-after-auth", option},
                                {.mergeErrors = true, .timeLimit = std::chrono::seconds(20)});
    EXPECT_EQ(run.code, 2) << option;
    EXPECT_EQ(run.OutLines(),
              std::vector<std::string>{
                  std::string("serve: --push-after-auth wants module:message:text, got ") + option})
        << option;
  }
}

}  // namespace
