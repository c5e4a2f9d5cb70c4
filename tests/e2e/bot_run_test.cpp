// The load-test bot end to end: the real client on content/bot against `client serve`, its event lines
// (--events-out) read back against their schema, and the Locust swarm of scripts/loadtest.sh with a
// master and two workers, read back from Locust's own CSV files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;

std::string Source(const std::string& path) {
  return std::string(CLIENT_SOURCE_DIR) + "/" + path;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `client serve` with `options`, up until its ports are known; stopped by its pid when the test ends.
struct Servers {
  explicit Servers(std::vector<std::string> options) {
    std::vector<std::string> args = {"serve", "--seconds", "60", "--account-key",
                                     (keys.Path() / "key.pem").string()};
    args.insert(args.end(), options.begin(), options.end());
    program = std::make_unique<testsupport::RunningProgram>(
        CLIENT_PROGRAM, args,
        testsupport::ProgramOptions{.input = {}, .mergeErrors = true, .timeLimit = std::chrono::seconds(90)});
    for (std::string line; accountPort == 0 && !(line = program->Line()).empty();)
      std::sscanf(line.c_str(), "serve: account service 127.0.0.1:%d", &accountPort);
  }
  ~Servers() {
    program->Terminate();
    program->Wait();
  }
  std::string KeyFile() const { return (keys.Path() / "key.pem").string(); }

  testsupport::TempDir keys;
  std::unique_ptr<testsupport::RunningProgram> program;
  int accountPort = 0;
};

struct BotRun {
  int code = -1;
  std::vector<json> events;
  std::string log;
};

BotRun RunBot(const Servers& servers, const std::vector<std::string>& settings) {
  testsupport::TempDir data;
  const std::filesystem::path eventsFile = data.Path() / "events.jsonl";
  std::vector<std::string> args = {"run",
                                   "--scene",
                                   Source("content/bot/bot.scene.json"),
                                   "--data-dir",
                                   (data.Path() / "data").string(),
                                   "--events-out",
                                   eventsFile.string(),
                                   "--set",
                                   "accountPort=" + std::to_string(servers.accountPort),
                                   "--set",
                                   "rsaPrivateKeyFile=" + servers.KeyFile()};
  for (const std::string& s : settings) {
    args.push_back("--set");
    args.push_back(s);
  }
  const auto run = testsupport::RunProgram(
      CLIENT_PROGRAM, args, {.input = "", .mergeErrors = true, .timeLimit = std::chrono::seconds(30)});
  BotRun result{run.code, {}, run.out};
  std::istringstream lines(ReadFile(eventsFile));
  for (std::string line; std::getline(lines, line);)
    result.events.push_back(json::parse(line));
  return result;
}

std::vector<std::string> Kinds(const BotRun& run) {
  std::vector<std::string> kinds;
  for (const json& e : run.events) {
    std::string kind = e.at("event");
    if (kind == "mark") kind += ":" + e.at("name").get<std::string>();
    kinds.push_back(kind);
  }
  return kinds;
}

// Every line has a monotonic time and the fields of its kind, with the types a reader relies on.
void ExpectSchema(const BotRun& run) {
  const std::map<std::string, std::map<std::string, json::value_t>> fields = {
      {"connect",
       {{"server", json::value_t::string},
        {"host", json::value_t::string},
        {"port", json::value_t::number_unsigned}}},
      {"close", {{"host", json::value_t::string}, {"port", json::value_t::number_unsigned}}},
      {"handshake", {}},
      {"authenticated", {{"reply", json::value_t::string}}},
      {"request",
       {{"n", json::value_t::number_unsigned},
        {"module", json::value_t::string},
        {"message", json::value_t::string},
        {"module_id", json::value_t::number_unsigned},
        {"msg_id", json::value_t::number_unsigned},
        {"bytes", json::value_t::number_unsigned}}},
      {"reply",
       {{"n", json::value_t::number_unsigned},
        {"module", json::value_t::string},
        {"message", json::value_t::string},
        {"module_id", json::value_t::number_unsigned},
        {"msg_id", json::value_t::number_unsigned},
        {"code", json::value_t::number_unsigned},
        {"bytes", json::value_t::number_unsigned},
        {"latency_ms", json::value_t::number_float}}},
      {"push",
       {{"module_id", json::value_t::number_unsigned},
        {"msg_id", json::value_t::number_unsigned},
        {"code", json::value_t::number_unsigned},
        {"bytes", json::value_t::number_unsigned}}},
      {"error", {{"text", json::value_t::string}}},
      {"mark", {{"name", json::value_t::string}, {"fields", json::value_t::object}}},
      {"exit", {{"code", json::value_t::number_unsigned}}},
  };
  double last = 0;
  std::set<std::uint64_t> requests;
  for (const json& e : run.events) {
    ASSERT_TRUE(e.at("t").is_number_float()) << e;
    EXPECT_GE(e.at("t").get<double>(), last) << e;
    last = e.at("t").get<double>();
    auto kind = fields.find(e.at("event").get<std::string>());
    ASSERT_NE(kind, fields.end()) << e;
    EXPECT_EQ(e.size(), kind->second.size() + 2) << e;
    for (const auto& [name, type] : kind->second) {
      ASSERT_TRUE(e.contains(name)) << name << " in " << e;
      // Small integers read back as unsigned; a latency may be a whole number of milliseconds.
      if (type == json::value_t::number_float)
        EXPECT_TRUE(e.at(name).is_number()) << name << " in " << e;
      else if (type == json::value_t::number_unsigned)
        EXPECT_TRUE(e.at(name).is_number_integer()) << name << " in " << e;
      else
        EXPECT_EQ(e.at(name).type(), type) << name << " in " << e;
    }
    if (e.at("event") == "request") requests.insert(e.at("n").get<std::uint64_t>());
    if (e.at("event") == "reply") {
      EXPECT_TRUE(requests.count(e.at("n").get<std::uint64_t>())) << "a reply to no request: " << e;
      EXPECT_GE(e.at("latency_ms").get<double>(), 0) << e;
    }
  }
}

TEST(BotRun, LogsInAuthenticatesAndTimesEveryRequestItSends) {
  Servers servers({"--push-after-auth", "3:102:news"});
  ASSERT_GT(servers.accountPort, 0);
  const BotRun run = RunBot(servers, {"botRequests=4", "botThinkMs=0", "botDevice=bot-7"});
  ASSERT_EQ(run.code, 0) << run.log;
  ExpectSchema(run);
  const std::vector<std::string> kinds = Kinds(run);
  const std::vector<std::string> flow = {"mark:version", "connect",    "close",        "connect",
                                         "handshake",    "mark:login", "authenticated"};
  ASSERT_GE(kinds.size(), flow.size());
  EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + static_cast<long>(flow.size())), flow);
  EXPECT_EQ(run.events[1].at("server"), "login");
  EXPECT_EQ(run.events[3].at("server"), "game");
  EXPECT_EQ(run.events[6].at("reply"), "ok:bot");
  // The push that follows the authentication answers no request.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "push"), 1) << run.log;
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "request"), 4);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "reply"), 4);
  std::vector<std::string> tail(kinds.end() - 3, kinds.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"mark:done", "close", "exit"}));
  EXPECT_EQ(run.events.back().at("code"), 0);
  for (const json& e : run.events) {
    if (e.at("event") == "mark" && e.at("name") == "authenticated") {
      EXPECT_EQ(e.at("fields").at("device"), "bot-7");
    }
    if (e.at("event") == "reply") {
      EXPECT_EQ(e.at("code"), 0);
    }
  }
}

TEST(BotRun, ARefusalEndsTheRunWithExitOneAndAMarkThatSaysWhy) {
  struct Case {
    std::vector<std::string> serveOptions;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{"--auth-reply", "go away"}, "authentication refused: \"go away\""},
      {{"--error-reply", "9:5:7"}, "error reply to module 9 message 5"},
      {{"--version-code", "403"}, "the account service refused the version request"},
  };
  for (const Case& c : cases) {
    Servers servers(c.serveOptions);
    ASSERT_GT(servers.accountPort, 0);
    const BotRun run = RunBot(servers, {"botRequests=2", "botThinkMs=0"});
    EXPECT_EQ(run.code, 1) << run.log;
    ExpectSchema(run);
    auto failed = std::find_if(run.events.begin(), run.events.end(), [](const json& e) {
      return e.at("event") == "mark" && e.at("name") == "failed";
    });
    ASSERT_NE(failed, run.events.end()) << run.log;
    EXPECT_EQ(failed->at("fields").at("reason"), c.reason);
    EXPECT_EQ(run.events.back().at("event"), "exit");
    EXPECT_EQ(run.events.back().at("code"), 1);
  }
}

TEST(BotRun, AnEventsTargetThatCannotBeOpenedIsAUsageError) {
  testsupport::TempDir data;
  for (const std::string& target :
       std::vector<std::string>{"fd:987", "fd:x", (data.Path() / "no" / "such" / "file").string()}) {
    const auto run = testsupport::RunProgram(CLIENT_PROGRAM,
                                             {"run", "--scene", Source("content/bot/bot.scene.json"),
                                              "--data-dir", data.String(), "--events-out", target},
                                             {.input = "", .mergeErrors = true});
    EXPECT_EQ(run.code, 2) << target;
    EXPECT_NE(run.out.find("--events-out: "), std::string::npos) << run.out;
  }
}

// One Locust CSV file as rows of named columns.
std::vector<std::map<std::string, std::string>> ReadCsv(const std::filesystem::path& path) {
  std::vector<std::map<std::string, std::string>> rows;
  std::istringstream in(ReadFile(path));
  std::vector<std::string> header;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    cells.push_back(cell);
    if (header.empty()) {
      header = cells;
      continue;
    }
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i)
      row[header[i]] = cells[i];
    rows.push_back(row);
  }
  return rows;
}

testsupport::ProgramResult RunSwarm(const testsupport::TempDir& out,
                                    const std::vector<std::string>& options) {
  std::vector<std::string> command = {"LOADTEST_CLIENT=" + std::string(CLIENT_PROGRAM),
                                      "bash",
                                      Source("scripts/loadtest.sh"),
                                      "--users",
                                      "4",
                                      "--spawn-rate",
                                      "4",
                                      "--run-time",
                                      "4s",
                                      "--think-ms",
                                      "100",
                                      "--csv",
                                      (out.Path() / "locust").string()};
  command.insert(command.end(), options.begin(), options.end());
  testsupport::ProgramResult run = testsupport::RunProgram(
      "/usr/bin/env", command, {.input = "", .mergeErrors = true, .timeLimit = std::chrono::seconds(90)});
  // What a failure's message shows: the script's own output, then every log it kept.
  for (const char* log : {"serve.log", "master.log", "worker1.log", "worker2.log"})
    run.out += std::string("\n--- ") + log + "\n" + ReadFile(out.Path() / log);
  return run;
}

TEST(BotSwarm, AMasterAndTwoWorkersRecordTheBotsRequestsInLocustsCsv) {
  if (!std::filesystem::exists("/usr/bin/locust")) GTEST_SKIP() << "no locust (scripts/setup.sh installs it)";
  testsupport::TempDir out;
  const auto run = RunSwarm(out, {});
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("Response time percentiles"), std::string::npos) << run.out;
  std::map<std::string, std::map<std::string, std::string>> byName;
  for (const auto& row : ReadCsv(out.Path() / "locust_stats.csv"))
    byName[row.at("Name")] = row;
  for (const std::string name :
       {"start on worker 0", "start on worker 1", "Echo Ping", "Chat Say", "authenticated"}) {
    ASSERT_TRUE(byName.count(name)) << name << " in\n" << ReadFile(out.Path() / "locust_stats.csv");
    EXPECT_GT(std::stoi(byName[name].at("Request Count")), 0) << name;
  }
  EXPECT_GT(std::stod(byName["Echo Ping"].at("Average Response Time")), 0);
  EXPECT_EQ(byName["Aggregated"].at("Failure Count"), "0") << ReadFile(out.Path() / "locust_failures.csv");
}

TEST(BotSwarm, AServerThatRefusesAuthenticationShowsAsFailuresWithTheReason) {
  if (!std::filesystem::exists("/usr/bin/locust")) GTEST_SKIP() << "no locust (scripts/setup.sh installs it)";
  testsupport::TempDir out;
  const auto run = RunSwarm(out, {"--serve-option=--auth-reply=refused"});
  EXPECT_EQ(run.code, 1) << run.out;  // Locust's own code for a run with failures
  const std::string failures = ReadFile(out.Path() / "locust_failures.csv");
  EXPECT_NE(failures.find("authentication refused: \"\"refused\"\""), std::string::npos) << failures;
  bool failed = false;
  for (const auto& row : ReadCsv(out.Path() / "locust_stats.csv"))
    failed |= row.at("Name") == "failed" && std::stoi(row.at("Failure Count")) > 0;
  EXPECT_TRUE(failed);
}

}  // namespace
