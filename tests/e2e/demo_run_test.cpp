// The demo game end to end, the way the README's first command runs it: scripts/demo.sh starts the
// substitute servers and nginx serving the packed demo archives, and runs the real client on the demo's
// start scene, whose scripts download the archives, log every step and a summary and quit. A step that
// fails ends the run with exit code 1 and names the step; the servers are stopped either way. The run
// leaves its pictures and its sound behind, which show what the summary claims.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devserver/content_server.h"
#include "e2e/client_run.h"
#include "engine/texture.h"
#include "render/movement/figure_drawer.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace {

using e2etest::InOrder;
using e2etest::Joined;

// The steps of the start script, in the order the summary lists them.
const std::vector<std::string> kSteps = {"title",    "version", "server", "platform", "archives",
                                         "scripts",  "game",    "login",  "auth",     "news",
                                         "requests", "music",   "map",    "window",   "sound"};

struct DemoRun {
  int code = -1;
  std::vector<std::string> lines;
  std::string serveLog;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// scripts/demo.sh with this build's client (no set-up, no build), its logs, pictures and sound in `logs`.
DemoRun RunDemo(const testsupport::TempDir& logs, const std::vector<std::string>& args,
                const std::string& serveOptions = "") {
  std::vector<std::string> command = {"DEMO_CLIENT=" + std::string(CLIENT_PROGRAM),
                                      "DEMO_LOG_DIR=" + logs.String(),
                                      "DEMO_OUT_DIR=" + logs.String(),
                                      "DEMO_SERVE_OPTIONS=" + serveOptions,
                                      "bash",
                                      std::string(CLIENT_SOURCE_DIR) + "/scripts/demo.sh"};
  command.insert(command.end(), args.begin(), args.end());
  const testsupport::ProgramResult run = testsupport::RunProgram(
      "/usr/bin/env", command, {.input = "", .mergeErrors = true, .timeLimit = std::chrono::seconds(60)});
  return {run.code, run.OutLines(), ReadFile(logs / "serve.log")};
}

bool StartsWith(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0;
}

// The lines that begin with `prefix`, in order.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
               [&](const std::string& line) { return StartsWith(line, prefix); });
  return found;
}

// The servers were stopped in order before the script ended: their last line is serve's own.
void ExpectServersStopped(const DemoRun& run) {
  EXPECT_TRUE(run.serveLog.ends_with("serve: stopped\n")) << run.serveLog;
}

// The demo's content server is real nginx; where it cannot start, the demo cannot run either.
std::string ContentServerMissing() {
  testsupport::TempDir root;
  devserver::ContentServer probe;
  if (probe.Start(root.Path(), "Android")) return "";
  return probe.Error();
}

std::shared_ptr<engine::Texture> ReadPicture(const std::filesystem::path& path) {
  const std::string png = ReadFile(path);
  return engine::Texture::Decode("frame",
                                 std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
}

// How close a pixel is to a colour given as 0..1 floats: the largest difference of a channel, 0..255.
int Distance(glm::u8vec4 pixel, glm::vec4 color) {
  int largest = 0;
  for (int c = 0; c < 3; ++c)
    largest = std::max(largest,
                       std::abs(static_cast<int>(pixel[c]) - static_cast<int>(std::lround(color[c] * 255))));
  return largest;
}

// The pictures a run wrote, in frame order.
std::vector<std::filesystem::path> Frames(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> frames;
  if (std::filesystem::is_directory(folder))
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      frames.push_back(entry.path());
  std::sort(frames.begin(), frames.end());
  return frames;
}

TEST(DemoRun, EveryStepIsDoneAndSummedUpAndASecondRunFindsTheArchivesCurrent) {
  if (const std::string missing = ContentServerMissing(); !missing.empty()) GTEST_SKIP() << missing;
  testsupport::TempDir data, logs;
  DemoRun first = RunDemo(logs, {"--clean", "--data-dir", (data / "demo").string()});
  ASSERT_EQ(first.code, 0) << Joined(first.lines);

  std::vector<std::string> done;
  for (const std::string& step : kSteps)
    done.push_back("[info] demo: " + step + " done in ");
  auto at = first.lines.begin();
  for (const std::string& prefix : done) {
    at = std::find_if(at, first.lines.end(),
                      [&](const std::string& line) { return StartsWith(line, prefix); });
    ASSERT_NE(at, first.lines.end()) << prefix << "\n" << Joined(first.lines);
  }
  // The summary: one line a step, numbered, in order, then the total.
  const std::vector<std::string> summary = Starting(first.lines, "[info] demo: ");
  auto heading = std::find(summary.begin(), summary.end(), "[info] demo: summary");
  ASSERT_NE(heading, summary.end()) << Joined(first.lines);
  ASSERT_GE(summary.end() - heading, static_cast<long>(kSteps.size()) + 2);
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    const std::string number = (i + 1 < 10 ? " " : "") + std::to_string(i + 1);
    EXPECT_TRUE(StartsWith(heading[1 + i], "[info] demo: " + number + " " + kSteps[i] + " "))
        << heading[1 + i];
  }
  EXPECT_TRUE(StartsWith(heading[1 + kSteps.size()],
                         "[info] demo: all " + std::to_string(kSteps.size()) + " steps done in "))
      << heading[1 + kSteps.size()];

  EXPECT_TRUE(
      InOrder(first.lines,
              {"[info] demo: archives 7/7 [####################]", "[info] application quit, exit code 0",
               "demo: pictures in " + logs.String() + "/frames, sound in " + logs.String() + "/demo.wav",
               "demo: finished, every step done (log: " + (logs / "client.log").string() + ")"}))
      << Joined(first.lines);
  // What the steps found, as the scripts report it.
  auto detail = [](const DemoRun& run, const std::string& step) {
    const std::vector<std::string> found = Starting(run.lines, "[info] demo: " + step + " done in ");
    EXPECT_EQ(found.size(), 1u) << step << "\n" << Joined(run.lines);
    return found.empty() ? std::string() : found[0].substr(found[0].find(": ", 20) + 2);
  };
  EXPECT_TRUE(detail(first, "archives").ends_with("7 of 7 archives fetched, 0 current"));
  EXPECT_EQ(detail(first, "news"), "the game server pushed ServerNews \"The gates of Vellandor are open\"");
  EXPECT_EQ(detail(first, "music"), "Theme.wav looping at volume 1");
  const std::string map = detail(first, "map");
  EXPECT_NE(map.find("path |1_7|"), std::string::npos) << map;
  EXPECT_NE(map.find("|13_5 ("), std::string::npos) << map;
  EXPECT_NE(map.find("; the player walked 5 points from 1,7 to TargetPos at 13,5 in "), std::string::npos)
      << map;
  EXPECT_NE(
      detail(first, "window").find("; the value rolled from 0 to 120 in 1 s through 10 values (12 ... 120)"),
      std::string::npos);
  EXPECT_TRUE(detail(first, "sound").starts_with("Coin.wav played to its end in "));
  EXPECT_EQ(Starting(first.lines, "[error]"), std::vector<std::string>{});
  ExpectServersStopped(first);
  EXPECT_NE(first.serveLog.find("game: auth accepted: user demo-device subid 10001 index 1 player hero"),
            std::string::npos);

  // The pictures: a few, the size demo.sh asks for; the last one shows the map and the figure on the
  // path's end, the window having been closed with its button. The map screen lies at x 42..298,
  // y 116..244 of the picture, 16 pixels a cell.
  const std::vector<std::filesystem::path> frames = Frames(logs / "frames");
  ASSERT_GE(frames.size(), 3u);
  for (const auto& frame : frames) {
    auto picture = ReadPicture(frame);
    ASSERT_NE(picture, nullptr) << frame;
    EXPECT_EQ(picture->Width(), 640) << frame;
    EXPECT_EQ(picture->Height(), 360) << frame;
  }
  auto last = ReadPicture(frames.back());
  ASSERT_NE(last, nullptr);
  auto cell = [&](int x, int y) { return last->Pixel(42 + 16 * x + 8, 116 + 16 * y + 8); };
  EXPECT_LE(Distance(cell(13, 5), render::kFigureFill), 2) << "the figure on TargetPos";
  EXPECT_GT(Distance(cell(1, 7), render::kFigureFill), 60) << "no figure on the start";
  const glm::u8vec4 blocked = cell(1, 1), open = cell(0, 0);
  EXPECT_LT(blocked.r, 90) << "a blocked cell is dark";
  EXPECT_GT(open.r, 200) << "an open cell is light";
  EXPECT_EQ(last->Pixel(5, 5), (glm::u8vec4{0, 0, 0, 255})) << "the background";
  // The window's frame (x 394..586, y 132..228): its dark border, 16 pixels wide, its light inside, in a
  // picture while it was open; closed, it is gone from the last one.
  bool windowShown = false;
  for (const auto& frame : frames) {
    auto picture = ReadPicture(frame);
    windowShown = windowShown || (picture->Pixel(398, 180).r < 90 && picture->Pixel(520, 200).r > 200 &&
                                  picture->Pixel(398, 180) != glm::u8vec4{0, 0, 0, 255});
  }
  EXPECT_TRUE(windowShown) << "the window in a picture";
  EXPECT_EQ(last->Pixel(398, 180), (glm::u8vec4{0, 0, 0, 255})) << "the window closed";
  EXPECT_EQ(last->Pixel(520, 200), (glm::u8vec4{0, 0, 0, 255}));

  // The sound: the music from the 'music' step on, and the coin at the end, loud enough to be heard.
  const testsupport::Sound sound = testsupport::ReadWav(logs / "demo.wav");
  ASSERT_EQ(sound.rate, 48000);
  ASSERT_EQ(sound.channels, 2);
  ASSERT_GT(sound.Frames(), static_cast<std::size_t>(2 * sound.rate));
  EXPECT_GT(testsupport::MeanLevel(sound, sound.Frames() - sound.rate, sound.rate), 0.01);
  EXPECT_LT(testsupport::MeanLevel(sound, 0, sound.rate / 10), 1e-6) << "silent before the music";

  DemoRun second = RunDemo(logs, {"--data-dir", (data / "demo").string()});
  EXPECT_EQ(second.code, 0) << Joined(second.lines);
  EXPECT_TRUE(detail(second, "archives").ends_with("0 of 7 archives fetched, 7 current"));
  EXPECT_TRUE(InOrder(second.lines, {"[info] demo: summary", "[info] application quit, exit code 0"}))
      << Joined(second.lines);
  ExpectServersStopped(second);
}

// A loopback port nothing listens on: bound by us, then let go.
int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  close(s);
  return ntohs(address.sin_port);
}

// Over https: nginx with a certificate made for the run, the client trusting that one certificate and
// refusing plain http, so every file of the update (server choice, platform files, list, archives) came
// through a verified TLS connection.
TEST(DemoRun, RunsOverHttpsTrustingOnlyTheRunsOwnCertificate) {
  if (const std::string missing = ContentServerMissing(); !missing.empty()) GTEST_SKIP() << missing;
  testsupport::TempDir data, logs;
  DemoRun run = RunDemo(logs, {"--clean", "--https", "--data-dir", (data / "demo").string()});
  ASSERT_EQ(run.code, 0) << Joined(run.lines);
  EXPECT_NE(run.serveLog.find("serve: content server https://127.0.0.1:"), std::string::npos) << run.serveLog;
  const std::string log = Joined(run.lines);
  EXPECT_NE(log.find("[info] setting requireHttps: true"), std::string::npos);
  EXPECT_NE(log.find("platform manifest of https://127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("7 of 7 archives fetched, 0 current"), std::string::npos) << log;
  ExpectServersStopped(run);
}

TEST(DemoRun, AFailingStepEndsTheRunWithExitCodeOneNamingTheStep) {
  if (const std::string missing = ContentServerMissing(); !missing.empty()) GTEST_SKIP() << missing;
  struct Case {
    const char* what;
    std::string serveOptions;
    std::vector<std::string> runOptions;
    std::string step;
    std::string reason;
  } cases[] = {
      {"no account service",
       "",
       {"--set", "accountPort=" + std::to_string(ClosedPort())},
       "version",
       "no answer within 3 s"},
      {"another root version",
       "--root-version 0.0.0.13",
       {},
       "server",
       "the account service offers root version 0.0.0.13, not this application's: the version panel asks "
       "for the new application"},
      {"no platform manifest on the content server",
       "",
       {"--set", "platform=IPhonePlayer"},
       "server",
       "no server set answered with its platform manifest"},
      {"version refused",
       "--version-code 503",
       {},
       "version",
       "the account service refused the version request"},
      {"login refused", "--crlf", {}, "login", "the connection ended: data is error!"},
      {"authentication answered otherwise",
       "--auth-reply nope",
       {},
       "auth",
       "the game server answered \"nope\""},
  };
  for (const Case& c : cases) {
    testsupport::TempDir data, logs;
    std::vector<std::string> args = {"--data-dir", data.String()};
    args.insert(args.end(), c.runOptions.begin(), c.runOptions.end());
    DemoRun run = RunDemo(logs, args, c.serveOptions);
    EXPECT_EQ(run.code, 1) << c.what << "\n" << Joined(run.lines);
    const std::vector<std::string> failed =
        Starting(run.lines, "[error] demo: step '" + c.step + "' failed after ");
    ASSERT_EQ(failed.size(), 1u) << c.what << "\n" << Joined(run.lines);
    EXPECT_TRUE(failed[0].ends_with(": " + c.reason)) << c.what << ": " << failed[0];
    EXPECT_TRUE(InOrder(run.lines, {"[info] demo: summary", "[info] application quit, exit code 1"}))
        << c.what << "\n"
        << Joined(run.lines);
    EXPECT_TRUE(StartsWith(run.lines.back(),
                           "demo: step '" + c.step + "' failed: the client stopped there with exit code 1"))
        << c.what << ": " << run.lines.back();
    EXPECT_EQ(Starting(run.lines, "[info] demo: all "), std::vector<std::string>{}) << c.what;
    ExpectServersStopped(run);
  }
}

// The client invocation of scripts/demo.sh, with a server this test starts and kills in the middle of
// the run: the step running then fails at once, naming itself, instead of waiting.
TEST(DemoRun, AServerKilledMidRunFailsTheStepThatWasRunning) {
  // The content server is this test's own, so that killing the other servers leaves no nginx behind.
  devserver::ContentServer content;
  if (!content.Start(
          std::filesystem::path(CLIENT_BINARY_DIR) / "demo" / "server" / "AssetBundles" / "Android",
          "Android"))
    GTEST_SKIP() << content.Error();
  testsupport::TempDir data, keys;
  const std::filesystem::path package = std::filesystem::path(CLIENT_BINARY_DIR) / "demo" / "package";
  std::filesystem::create_directories(data / "AssetBundles");
  std::filesystem::copy(package / "AssetBundles" / "Android", data / "AssetBundles" / "Android",
                        std::filesystem::copy_options::recursive);
  // Every write of the servers waits 300 ms, so the echo of the first request is still on its way when
  // the servers die. The news push lets the run get as far as the requests; the content server serves
  // the same archives as the data folder has, so nothing is fetched.
  const std::string key = (keys / "account-client.pem").string();
  testsupport::RunningProgram serve(
      CLIENT_PROGRAM,
      {"serve", "--seconds", "60", "--error-reply", "9:6:7", "--delay-ms", "300", "--push-after-auth",
       "3:102:news", "--cdn-url", content.Url(), "--account-key", key},
      {.input = "", .mergeErrors = true, .timeLimit = std::chrono::seconds(60)});
  ASSERT_TRUE(serve.Started());
  int accountPort = 0;
  for (std::string line; accountPort == 0 && !(line = serve.Line()).empty();)
    std::sscanf(line.c_str(), "serve: account service 127.0.0.1:%d", &accountPort);
  ASSERT_GT(accountPort, 0);

  testsupport::RunningProgram client(
      CLIENT_PROGRAM,
      {"run", "--scene", std::string(CLIENT_SOURCE_DIR) + "/content/demo/start.scene.json", "--input",
       std::string(CLIENT_SOURCE_DIR) + "/content/demo/play.input.jsonl", "--render-size", "640x360",
       "--data-dir", data.String(), "--set", "packageDir=" + package.string(), "--set",
       "accountPort=" + std::to_string(accountPort), "--set", "rsaPrivateKeyFile=" + key},
      {.input = "", .mergeErrors = true, .timeLimit = std::chrono::seconds(60)});
  ASSERT_TRUE(client.Started());
  bool requested = false;
  for (std::string line; !requested && !(line = serve.Line()).empty();)
    requested = line == "game: request module 9 message 5, 15 bytes";
  ASSERT_TRUE(requested);
  serve.Kill();
  serve.Wait();

  const testsupport::ProgramResult run = client.Wait();
  const std::vector<std::string> lines = run.OutLines();
  EXPECT_EQ(run.code, 1) << Joined(lines);
  const std::vector<std::string> failed = Starting(lines, "[error] demo: step 'requests' failed after ");
  ASSERT_EQ(failed.size(), 1u) << Joined(lines);
  EXPECT_TRUE(failed[0].ends_with(": the connection ended: data is error!")) << failed[0];
  EXPECT_TRUE(InOrder(lines, {"[error] demo: stopped at step 'requests' (11 of 15); exit code 1",
                              "[info] application quit, exit code 1"}))
      << Joined(lines);
}

// A run cut short ends with exit code 0 but no summary: the demo judges it by the summary, names the
// step it was at and fails.
TEST(DemoRun, ARunCutShortIsAFailureNamingTheStepItWasAt) {
  if (const std::string missing = ContentServerMissing(); !missing.empty()) GTEST_SKIP() << missing;
  testsupport::TempDir data, logs;
  DemoRun run = RunDemo(logs, {"--clean", "--data-dir", (data / "demo").string(), "--frames", "40"});
  EXPECT_EQ(run.code, 1) << Joined(run.lines);
  EXPECT_EQ(Starting(run.lines, "demo: finished"), std::vector<std::string>{}) << Joined(run.lines);
  const std::vector<std::string> begun = Starting(run.lines, "[info] demo: step '");
  ASSERT_FALSE(begun.empty()) << Joined(run.lines);
  // "[info] demo: step 'map' begins (13 of 15)": the name and its place.
  const std::string& last = begun.back();
  const std::size_t nameEnd = last.find('\'', 19);
  const std::string name = last.substr(19, nameEnd - 19);
  const std::string place = last.substr(last.find('(') + 1, last.find(')') - last.find('(') - 1);
  EXPECT_NE(std::find(kSteps.begin(), kSteps.end(), name), kSteps.end()) << last;
  EXPECT_EQ(run.lines.back(), "demo: step '" + name +
                                  "' failed: the client ended with exit code 0 before step " + place +
                                  " was done, with no summary (log: " + (logs / "client.log").string() + ")")
      << Joined(run.lines);
  ExpectServersStopped(run);
}

TEST(DemoRun, AClientProgramThatIsMissingIsNamedAsTheBuildStep) {
  testsupport::TempDir logs;
  const testsupport::ProgramResult run =
      testsupport::RunProgram("/usr/bin/env",
                              {"DEMO_CLIENT=" + (logs / "no-client").string(), "bash",
                               std::string(CLIENT_SOURCE_DIR) + "/scripts/demo.sh"},
                              {.input = "", .mergeErrors = true, .timeLimit = std::chrono::seconds(20)});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.OutLines(), std::vector<std::string>{"demo: step 'build' failed: no client program at " +
                                                     (logs / "no-client").string()});
}

}  // namespace
