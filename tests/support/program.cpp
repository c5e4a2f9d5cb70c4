#include "support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>

namespace testsupport {
namespace {

// Enough for any program a test runs; past it the output is still read, so the program never blocks on
// a full pipe, but no longer kept.
constexpr std::size_t kMaxOutput = std::size_t{16} << 20;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::vector<std::string> ProgramResult::OutLines() const {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProgramOptions& options) {
  RunningProgram running(program, args, options);
  return running.Wait();
}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const ProgramOptions& options)
    : deadline_(Clock::now() + options.timeLimit) {
  // Standard input from an unlinked temporary file: the program reads it at its own pace and the test
  // never blocks writing it.
  FILE* input = std::tmpfile();
  if (input == nullptr) return;
  std::fwrite(options.input.data(), 1, options.input.size(), input);
  std::fflush(input);
  std::rewind(input);
  const int in = fileno(input);
  fcntl(in, F_SETFD, FD_CLOEXEC);

  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || (!options.mergeErrors && pipe2(err, O_CLOEXEC) != 0)) {
    for (int* fd : {&out[0], &out[1], &err[0], &err[1]})
      CloseFd(*fd);
    std::fclose(input);
    return;
  }
  // Built before the fork: the child only calls what is safe between fork and exec.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int errWrite = options.mergeErrors ? out[1] : err[1];

  pid_ = fork();
  if (pid_ == 0) {
    if (dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(errWrite, 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  CloseFd(out[1]);
  CloseFd(err[1]);
  std::fclose(input);
  out_ = out[0];
  err_ = err[0];
  if (pid_ < 0) {
    CloseFd(out_);
    CloseFd(err_);
  }
}

RunningProgram::~RunningProgram() {
  if (Started() && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseFd(out_);
  CloseFd(err_);
}

int RunningProgram::MsLeft() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000'000));
}

bool RunningProgram::Pump(int timeoutMs) {
  pollfd fds[2];
  std::string* texts[2];
  int* owners[2];
  nfds_t count = 0;
  for (auto [fd, text] : {std::pair{&out_, &outText_}, std::pair{&err_, &errText_}}) {
    if (*fd < 0) continue;
    fds[count] = {*fd, POLLIN, 0};
    texts[count] = text;
    owners[count++] = fd;
  }
  // With nothing left to read this only waits, which is what Wait wants between its checks.
  if (poll(fds, count, timeoutMs) <= 0) return false;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    char chunk[4096];
    const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
    if (n > 0) {
      if (texts[i]->size() < kMaxOutput) texts[i]->append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      CloseFd(*owners[i]);
    }
  }
  return true;
}

std::string RunningProgram::Line() {
  for (;;) {
    if (const auto end = outText_.find('\n'); end != std::string::npos) {
      std::string line = outText_.substr(0, end);
      outText_.erase(0, end + 1);
      return line;
    }
    if (out_ < 0 || !Pump(MsLeft())) return "";
  }
}

void RunningProgram::Terminate() {
  if (Started() && !reaped_) kill(pid_, SIGTERM);
}

void RunningProgram::Interrupt() {
  if (Started() && !reaped_) kill(pid_, SIGINT);
}

void RunningProgram::Kill() {
  if (Started() && !reaped_) kill(pid_, SIGKILL);
}

ProgramResult RunningProgram::Wait() {
  if (!Started()) return result_;
  while (!reaped_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      result_.code = ExitCode(status);
    } else if (done < 0 && errno != EINTR) {
      reaped_ = true;
    } else if (MsLeft() == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
      result_.timedOut = true;
    } else {
      // Keeps reading meanwhile, so a program with much to say does not block on a full pipe.
      Pump(std::min(MsLeft(), 10));
    }
  }
  while ((out_ >= 0 || err_ >= 0) && Pump(MsLeft())) {
  }
  result_.out = std::move(outText_);
  result_.err = std::move(errText_);
  return result_;
}

}  // namespace testsupport
