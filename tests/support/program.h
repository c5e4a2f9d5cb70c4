#pragma once
// A real program run from a test: arguments and standard input in, standard output and error out, and
// never longer than its time limit, after which it is killed.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramOptions {
  std::string input;         // the whole standard input
  bool mergeErrors = false;  // standard error into standard output, in the order written
  std::chrono::milliseconds timeLimit = std::chrono::seconds(60);
};

struct ProgramResult {
  int code = -1;  // the exit code; -1 when it did not start, died of a signal or ran out of time
  bool timedOut = false;
  std::string out, err;  // err stays empty when merged into out

  std::vector<std::string> OutLines() const;
};

// Runs `program` with `args` to its end.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProgramOptions& options = {});

// A program whose output is read while it runs. The time limit counts from the start; what is still
// running when the object dies is killed.
class RunningProgram {
 public:
  using Clock = std::chrono::steady_clock;

  RunningProgram(const std::string& program, const std::vector<std::string>& args,
                 const ProgramOptions& options = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  // The next line of standard output without its line feed, or "" once the output ended or the time
  // limit passed.
  std::string Line();
  void Terminate();  // SIGTERM, for a program that would not stop by itself
  void Interrupt();  // SIGINT, as Ctrl-C sends
  void Kill();       // SIGKILL: the program stops where it is, with no chance to clean up
  // Waits for the end (killing the program at the time limit) and reads the output to its end.
  ProgramResult Wait();

 private:
  bool Pump(int timeoutMs);  // reads what is there; false when nothing came in time or all ended
  int MsLeft() const;

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string outText_, errText_;
  Clock::time_point deadline_;
  ProgramResult result_;
  bool reaped_ = false;
};

}  // namespace testsupport
