// What every benchmark program prints: the time of each benchmark and "ratio" lines that hold a measured
// benchmark against its baseline from the same run, because absolute times on these machines drift.
//
// A ratio is only worth printing when a second run gives the same figure, and two benchmarks measured
// one after the other can land in different weather (a build starts, the CPU's clock moves). So the
// benchmarks a ratio links are measured in alternation: a pass runs each of them once, forward and
// backward in turn (baseline, measured, measured, baseline, ...), which cancels a steady drift. A round
// is a few passes and keeps each benchmark's fastest pass, since a busy machine only ever slows a pass
// down; each round gives one ratio, and the line shows the median of the rounds' ratios with their
// spread (the lowest and highest round, and the interquartile range). A ratio whose spread is wide says
// so rather than hiding it.
//
// Benchmarks linked by ratios (directly or through a shared baseline) form one group; a group's rounds
// run back to back before the next group starts, so the two sides of a ratio are never minutes apart.
//
// Options of the harness, taken off the command line before Google Benchmark reads it:
//   --ratio_rounds=N   rounds per group (at least 5; 7 by default)
//   --ratio_passes=N   passes per round (3 by default)
// Google Benchmark's own options apply to every pass: --benchmark_filter selects benchmarks (by the
// names the summary prints), --benchmark_min_time sets the least time of one pass (0.05 s by default
// here, where a benchmark sets none itself).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// The clock a benchmark's ratios read.
enum class Clock { kCpu, kReal };

// A ratio's target, printed with the ratio together with whether it was met.
struct Goal {
  enum class Kind { kNone, kAtMost, kAtLeast };
  Kind kind = Kind::kNone;
  double value = 0;

  static Goal AtMost(double value) { return {Kind::kAtMost, value}; }
  static Goal AtLeast(double value) { return {Kind::kAtLeast, value}; }
};

// One printed ratio between two benchmarks, named as the summary prints them: the function's name, then
// "/" and its arguments when it has any ("BM_Direct/10", "DesencodeOpenSsl/key_each_time:1").
struct Ratio {
  enum class Kind {
    kTime,   // measured time / baseline time: below 1 is faster
    kSpeed,  // baseline time / measured time: above 1 is faster
  };
  std::string what;
  std::string measured;
  std::string baseline;
  Kind kind = Kind::kTime;
  Goal goal;
  // Extra text for the line, from the median seconds per iteration of the measured and the baseline.
  std::function<std::string(double measured, double baseline)> note;

  static Ratio Time(std::string what, std::string measured, std::string baseline, Goal goal = {}) {
    return {std::move(what), std::move(measured), std::move(baseline), Kind::kTime, goal, {}};
  }
  static Ratio Speed(std::string what, std::string measured, std::string baseline, Goal goal = {}) {
    return {std::move(what), std::move(measured), std::move(baseline), Kind::kSpeed, goal, {}};
  }
};

// Order statistics of a set of samples.
struct Spread {
  double median = 0, low = 0, high = 0, q1 = 0, q3 = 0;
  std::size_t count = 0;

  static std::optional<Spread> Of(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    auto at = [&](double q) {  // linear interpolation between the closest ranks
      const double pos = q * static_cast<double>(values.size() - 1);
      const std::size_t i = static_cast<std::size_t>(pos);
      const double frac = pos - static_cast<double>(i);
      return i + 1 < values.size() ? values[i] * (1 - frac) + values[i + 1] * frac : values[i];
    };
    return Spread{at(0.5), values.front(), values.back(), at(0.25), at(0.75), values.size()};
  }
};

namespace detail {

// Seconds per iteration of every run reported, by benchmark name, in the order reported.
class Collector : public benchmark::BenchmarkReporter {
 public:
  explicit Collector(Clock clock) : clock_(clock) {}

  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string name = Name(run);
      if (run.error_occurred || run.iterations <= 0) {
        errors_[name] = run.error_message;
        continue;
      }
      const double accumulated = clock_ == Clock::kCpu ? run.cpu_accumulated_time : run.real_accumulated_time;
      samples_[name].push_back(accumulated / static_cast<double>(run.iterations));
    }
  }

  std::map<std::string, std::vector<double>>& Samples() { return samples_; }
  const std::map<std::string, std::string>& Errors() const { return errors_; }

 private:
  static std::string Name(const Run& run) {
    std::string name = run.run_name.function_name;
    for (const std::string* part : {&run.run_name.args, &run.run_name.threads})
      if (!part->empty()) name += "/" + *part;
    return name;
  }

  Clock clock_;
  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, std::string> errors_;
};

// A filter that selects exactly the benchmark `name` (its run options may follow after a "/").
inline std::string ExactFilter(const std::string& name) {
  std::string pattern = "^";
  for (char c : name) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "(/|$)";
}

// Whether the user's --benchmark_filter selects `name` ("-" in front negates, as Google Benchmark reads it).
inline bool Selected(const std::string& filter, const std::string& name) {
  if (filter.empty() || filter == "." || filter == "all") return true;
  const bool negated = filter.front() == '-';
  const bool found = std::regex_search(name, std::regex(negated ? filter.substr(1) : filter));
  return found != negated;
}

inline std::string Seconds(double s) {
  char text[32];
  if (s >= 1) {
    std::snprintf(text, sizeof text, "%.3f s", s);
  } else if (s >= 1e-3) {
    std::snprintf(text, sizeof text, "%.3f ms", s * 1e3);
  } else if (s >= 1e-6) {
    std::snprintf(text, sizeof text, "%.3f us", s * 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.2f ns", s * 1e9);
  }
  return text;
}

// Takes the harness's own options off the command line: rounds and passes per round.
inline std::pair<int, int> TakeOptions(int& argc, char** argv) {
  int rounds = 7, passes = 3;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--ratio_rounds=")) {
      rounds = std::max(5, std::atoi(argv[i] + std::strlen("--ratio_rounds=")));
    } else if (arg.starts_with("--ratio_passes=")) {
      passes = std::max(1, std::atoi(argv[i] + std::strlen("--ratio_passes=")));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return {rounds, passes};
}

}  // namespace detail

// "(goal at most 1.15x: met)", "(goal at least 20.00x: NOT met)", or "(no goal)" for a ratio that only
// shows a share.
inline std::string GoalText(Goal goal, double value) {
  if (goal.kind == Goal::Kind::kNone) return "(no goal)";
  const bool atMost = goal.kind == Goal::Kind::kAtMost;
  const bool met = atMost ? value <= goal.value : value >= goal.value;
  char text[64];
  std::snprintf(text, sizeof text, "(goal at %s %.2fx: %s)", atMost ? "most" : "least", goal.value,
                met ? "met" : "NOT met");
  return text;
}

// One line "ratio <what> <median>x [low–high, IQR q1–q3, N rounds]", with the goal and whether the median
// met it.
inline void PrintRatio(std::string_view what, const Spread& s, Goal goal, const std::string& note) {
  std::string label(what);
  if (!note.empty()) label += " (" + note + ")";
  std::printf("ratio %-64s %8.2fx  [%.2f-%.2f, IQR %.2f-%.2f, %zu rounds]", label.c_str(), s.median, s.low,
              s.high, s.q1, s.q3, s.count);
  std::printf("  %s\n", GoalText(goal, s.median).c_str());
}

// A figure that is no time ratio (memory against the data it serves, one measurement), printed as a
// ratio line with its goal so that scripts/bench.sh tables it with the rest.
inline void PrintFigure(std::string_view what, double value, Goal goal) {
  std::printf("ratio %-64s %8.2fx  [one measurement]  %s\n", std::string(what).c_str(), value,
              GoalText(goal, value).c_str());
  std::fflush(stdout);
}

// A benchmark program's main: measures the benchmarks the ratios name (in the order they first appear)
// as described above, prints each one's time and then every ratio. Returns the program's exit code.
inline int RunWithRatios(int argc, char** argv, Clock clock, const std::vector<Ratio>& ratios) {
  const auto [rounds, passesPerRound] = detail::TakeOptions(argc, argv);
  // A pass of 0.05 s unless the command line or the benchmark asks otherwise: enough to time, short
  // enough for many rounds.
  std::vector<char*> args(argv, argv + argc);
  std::string minTime = "--benchmark_min_time=0.05";
  if (std::none_of(args.begin() + 1, args.end(),
                   [](const char* a) { return std::string_view(a).starts_with("--benchmark_min_time"); }))
    args.insert(args.begin() + 1, minTime.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  const std::string filter = benchmark::GetBenchmarkFilter();

  // Groups: benchmarks joined by ratios, in the order the ratios first name them.
  std::map<std::string, std::size_t> groupOf;
  std::vector<std::vector<std::string>> groups;
  std::vector<std::string> selected;
  for (const Ratio& r : ratios)
    for (const std::string* name : {&r.baseline, &r.measured})
      if (detail::Selected(filter, *name) &&
          std::find(selected.begin(), selected.end(), *name) == selected.end())
        selected.push_back(*name);
  std::map<std::string, std::set<std::string>> linked;
  for (const Ratio& r : ratios) {
    linked[r.measured].insert(r.baseline);
    linked[r.baseline].insert(r.measured);
  }
  for (const std::string& name : selected) {
    if (groupOf.contains(name)) continue;
    groups.emplace_back();
    std::vector<std::string> pending{name};
    groupOf[name] = groups.size() - 1;
    while (!pending.empty()) {
      const std::string next = pending.back();
      pending.pop_back();
      for (const std::string& other : linked[next]) {
        if (groupOf.contains(other) || std::find(selected.begin(), selected.end(), other) == selected.end())
          continue;
        groupOf[other] = groups.size() - 1;
        pending.push_back(other);
      }
    }
    for (const std::string& member : selected)  // keep the order of first appearance within the group
      if (groupOf[member] == groups.size() - 1) groups.back().push_back(member);
  }

  detail::Collector collector(clock);
  for (const std::vector<std::string>& group : groups) {
    // The round's sample of a benchmark: the fastest of its passes, each pass running the group in
    // turn (forward, then backward, ...).
    std::map<std::string, std::vector<double>> passes;
    for (int round = 0; round < rounds; ++round) {
      for (int pass = 0; pass < passesPerRound; ++pass) {
        const bool forward = (round * passesPerRound + pass) % 2 == 0;
        for (std::size_t i = 0; i < group.size(); ++i) {
          const std::string& name = forward ? group[i] : group[group.size() - 1 - i];
          std::vector<double>& samples = collector.Samples()[name];
          const std::size_t before = samples.size();
          benchmark::RunSpecifiedBenchmarks(&collector, detail::ExactFilter(name));
          // With --benchmark_repetitions one call gives several; any of them is a pass.
          for (std::size_t k = before; k < samples.size(); ++k)
            passes[name].push_back(samples[k]);
          samples.resize(before);
        }
      }
      for (const std::string& name : group) {
        std::vector<double>& got = passes[name];
        // A side without a good pass leaves this round's ratios without it.
        collector.Samples()[name].push_back(got.empty() ? -1 : *std::min_element(got.begin(), got.end()));
        got.clear();
      }
    }
    for (const std::string& name : group) {
      std::vector<double> good;
      for (double s : collector.Samples()[name])
        if (s > 0) good.push_back(s);
      if (auto s = Spread::Of(good)) {
        std::printf("%-56s %12s  [%s-%s, %zu samples]\n", name.c_str(), detail::Seconds(s->median).c_str(),
                    detail::Seconds(s->low).c_str(), detail::Seconds(s->high).c_str(), s->count);
      } else {
        auto error = collector.Errors().find(name);
        std::printf("%-56s %12s  (%s)\n", name.c_str(), "failed",
                    error == collector.Errors().end() ? "no run" : error->second.c_str());
      }
      std::fflush(stdout);
    }
  }

  std::printf("\n");
  for (const Ratio& r : ratios) {
    if (!groupOf.contains(r.measured) || !groupOf.contains(r.baseline)) continue;
    const std::vector<double>& m = collector.Samples()[r.measured];
    const std::vector<double>& b = collector.Samples()[r.baseline];
    std::vector<double> perRound, mGood, bGood;
    for (std::size_t i = 0; i < std::min(m.size(), b.size()); ++i) {
      if (m[i] <= 0 || b[i] <= 0) continue;
      perRound.push_back(r.kind == Ratio::Kind::kTime ? m[i] / b[i] : b[i] / m[i]);
      mGood.push_back(m[i]);
      bGood.push_back(b[i]);
    }
    const auto s = Spread::Of(perRound);
    if (!s) {
      std::printf("ratio %-64s  not measured (a side failed)\n", r.what.c_str());
      continue;
    }
    const std::string note = r.note ? r.note(Spread::Of(mGood)->median, Spread::Of(bGood)->median) : "";
    PrintRatio(r.what, *s, r.goal, note);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
