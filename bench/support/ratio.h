// What every benchmark prints after its runs: one time per benchmark taken from the console report, and
// "ratio" lines that hold a measured benchmark against its baseline from the same run, because absolute
// times on these machines drift.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// The clock a benchmark's ratios read.
enum class Clock { kCpu, kReal };

// The time kept for a benchmark that runs more than once (--benchmark_repetitions or Repetitions()).
enum class Keep {
  kFastest,  // the fastest repetition, or the median when only aggregates are reported
  kMedian,   // the median of the repetitions, which shrugs off a busy machine
};

// A ratio's target, printed with the ratio together with whether it was met.
struct Goal {
  enum class Kind { kNone, kAtMost, kAtLeast };
  Kind kind = Kind::kNone;
  double value = 0;

  static Goal AtMost(double value) { return {Kind::kAtMost, value}; }
  static Goal AtLeast(double value) { return {Kind::kAtLeast, value}; }
};

// Seconds per iteration by benchmark name: the function's name, then "/" and its arguments when it has any
// ("BM_Direct/10", "DesencodeOpenSsl/key_each_time:1"), without run options such as min_time or real_time.
class Times {
 public:
  std::optional<double> Seconds(const std::string& name) const {
    auto it = seconds_.find(name);
    if (it == seconds_.end() || it->second <= 0) return std::nullopt;
    return it->second;
  }

  // The measured time as a multiple of the baseline's: below 1 is faster. Empty when either did not run
  // (filtered out or failed).
  std::optional<double> TimeRatio(const std::string& measured, const std::string& baseline) const {
    auto m = Seconds(measured), b = Seconds(baseline);
    if (!m || !b) return std::nullopt;
    return *m / *b;
  }

  // How many times faster the measured benchmark ran than the baseline: above 1 is faster.
  std::optional<double> SpeedRatio(const std::string& measured, const std::string& baseline) const {
    auto m = Seconds(measured), b = Seconds(baseline);
    if (!m || !b) return std::nullopt;
    return *b / *m;
  }

 private:
  friend class RatioReporter;
  std::map<std::string, double> seconds_;
};

// Console output as usual, and the time of every benchmark kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(Clock clock, Keep keep) : clock_(clock), keep_(keep) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations <= 0) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const std::string name = Name(run);
      const double accumulated = clock_ == Clock::kCpu ? run.cpu_accumulated_time : run.real_accumulated_time;
      const double seconds = accumulated / static_cast<double>(run.iterations);
      auto it = times_.seconds_.find(name);
      if (keep_ == Keep::kFastest) {
        if (it == times_.seconds_.end() || seconds < it->second) times_.seconds_[name] = seconds;
      } else if (median) {
        times_.seconds_[name] = seconds;
        medians_.insert(name);
      } else if (!medians_.contains(name)) {
        times_.seconds_[name] = seconds;
      }
    }
  }

  const Times& Collected() const { return times_; }

 private:
  static std::string Name(const Run& run) {
    std::string name = run.run_name.function_name;
    for (const std::string* part : {&run.run_name.args, &run.run_name.threads})
      if (!part->empty()) name += "/" + *part;
    return name;
  }

  Clock clock_;
  Keep keep_;
  Times times_;
  std::set<std::string> medians_;
};

// One line "ratio <what> <ratio>x", with the goal and whether it was met; nothing for an empty ratio.
inline void PrintRatio(std::string_view what, std::optional<double> ratio, Goal goal = {}) {
  if (!ratio) return;
  std::printf("ratio %-60.*s %8.2fx", static_cast<int>(what.size()), what.data(), *ratio);
  if (goal.kind != Goal::Kind::kNone) {
    const bool atMost = goal.kind == Goal::Kind::kAtMost;
    const bool met = atMost ? *ratio <= goal.value : *ratio >= goal.value;
    std::printf("  (goal at %s %.2fx: %s)", atMost ? "most" : "least", goal.value, met ? "met" : "NOT met");
  }
  std::printf("\n");
}

// A benchmark program's main: runs the benchmarks the command line selects, then printRatios with their
// times. Returns the program's exit code.
inline int RunWithRatios(int argc, char** argv, Clock clock, Keep keep,
                         const std::function<void(const Times&)>& printRatios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(clock, keep);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  printRatios(reporter.Collected());
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
