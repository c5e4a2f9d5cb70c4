// The `serve` command of the real program: both substitute servers on free loopback ports, a log line
// for what they saw, and a clean stop after --seconds.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The child's standard output, read line by line with a time limit.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  // The next line, or "" when none came before `deadline`.
  std::string Line(Clock::time_point deadline) {
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return "";
      char chunk[512];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

TEST(ServeCommand, ServesTheLoginHandshakesFirstLineAndLogsWhatItSaw) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    if (dup2(out[1], 1) < 0) _exit(126);
    execl(CLIENT_PROGRAM, CLIENT_PROGRAM, "serve", "--seconds", "2", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  close(out[1]);
  Output output(out[0]);
  const auto deadline = Clock::now() + std::chrono::seconds(20);

  int loginPort = 0, gamePort = 0;
  for (std::string line; loginPort == 0 && !(line = output.Line(deadline)).empty();) {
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
  for (std::string line; !stopped && !(line = output.Line(deadline)).empty();) {
    sawChallenge |= line == "login: challenge sent";
    sawClose |= line == "login: client closed";
    stopped |= line == "serve: stopped";
  }
  EXPECT_TRUE(sawChallenge);
  EXPECT_TRUE(sawClose);
  EXPECT_TRUE(stopped);

  int status = 0;
  if (!stopped) kill(pid, SIGTERM);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(out[0]);
}

}  // namespace
