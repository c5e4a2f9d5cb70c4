// `run`: loads a scene and runs it headless at the target frame rate (40 frames per second once the bus
// is up), or in a window with --window, until the application quits (Application.Quit, os.exit, Ctrl-C,
// closing the window) or for a number of frames. --input plays an input file, --record-input writes one.
// The exit code is the one the quit gave (0 when none), returned once the engine is gone, so that every
// OnDisable and OnDestroy has run and the log is complete. With --audio-out the run's sound is mixed
// into a WAV file frame by frame (gameplay/audio/audio_recorder.h). With --strict, a fault of the content
// (engine/run_faults.h) makes the exit code 3, after the same teardown, and the run ends with a summary.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/command.h"
#include "app/content_watch.h"
#include "app/register_all.h"
#include "app/run_render.h"
#include "app/run_window.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/run_faults.h"
#include "engine/scene.h"
#include "framework/settings.h"
#include "gameplay/audio/audio_recorder.h"
#include "hotupdate/download_progress.h"
#include "net/net_events.h"
#include "platform/data_folder.h"
#include "script/call_limit.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace app {
namespace {

struct RunArgs {
  std::string scene;
  std::optional<std::uint64_t> frames;
  std::string dataDir;
  std::string platform;
  std::string settingsFile;
  std::string logLevel;
  std::string audioOut;
  std::string eventsOut;
  std::vector<std::string> overrides;
  bool strict = false;
  bool watch = false;
  RenderArgs render;
  InputArgs input;
};

// How often --watch looks at the content folder.
constexpr std::chrono::milliseconds kWatchInterval{250};

// The exit code of a strict run whose content had a fault.
constexpr int kFaultExitCode = 3;
// Faults listed by name in the closing summary; the rest are counted.
constexpr std::size_t kFaultsShown = 5;

std::atomic<bool> stopRequested{false};

// A script in an endless loop would never give the frame loop back to read the flag: the scripts are
// told too, and the call in progress ends at its next check.
extern "C" void RequestStop(int) {
  stopRequested.store(true);
  script::InterruptScripts();
}

// Archive downloads as a bar redrawn in place on a terminal (archives, bytes, rate, time left); elsewhere
// (a log file, a pipe) a plain log line at every tenth of the way and at the end, with the bytes so far.
void WatchDownloadsOnTheConsole() {
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  auto lastTenth = std::make_shared<std::size_t>(0);
  hotupdate::WatchDownloads([terminal, lastTenth](const hotupdate::DownloadProgress& progress) {
    if (terminal) {
      std::fprintf(stderr, "\r%s", hotupdate::ProgressBarText(progress).c_str());
      if (progress.finished) std::fputc('\n', stderr);
      std::fflush(stderr);
      return;
    }
    const std::size_t tenth = progress.toFetch ? progress.saved * 10 / progress.toFetch : 10;
    if (progress.finished || tenth > *lastTenth) {
      *lastTenth = progress.finished ? 0 : tenth;
      engine::log::Info("hot update: {} of {} archives, {}{}", progress.saved, progress.toFetch,
                        hotupdate::ByteSizeText(progress.bytesDone),
                        !progress.finished                   ? ""
                        : progress.saved == progress.toFetch ? ", done"
                                                             : ", stopped");
    }
  });
}

// Settings file, then the command line; false when any of it is refused (already logged).
bool BuildSettings(const RunArgs& args, framework::Settings& settings) {
  if (!args.settingsFile.empty() && !settings.LoadFile(args.settingsFile)) return false;
  if (!args.dataDir.empty() && !settings.Set("dataDir", args.dataDir)) return false;
  if (!args.platform.empty() && !settings.Set("platform", args.platform)) return false;
  if (!args.logLevel.empty() && !settings.Set("logLevel", args.logLevel)) return false;
  for (const std::string& pair : args.overrides) {
    auto equals = pair.find('=');
    if (equals == std::string::npos) {
      engine::log::Error("--set {}: KEY=VALUE expected", pair);
      return false;
    }
    if (!settings.Set(std::string_view(pair).substr(0, equals), std::string_view(pair).substr(equals + 1)))
      return false;
  }
  if (settings.dataDir.empty()) settings.dataDir = platform::DefaultDataFolder();
  return true;
}

int RunScene(const RunArgs& args, const framework::Settings& settings);

int Run(const RunArgs& args) {
  framework::Settings& settings = framework::Settings::Current();
  // Every option is checked before anything is made or loaded.
  if (!BuildSettings(args, settings) || !CheckRenderOptions(args.render)) return kExitUsage;
  engine::log::SetMinimumLevel(settings.logLevel);
  std::error_code error;
  std::filesystem::create_directories(settings.dataDir, error);
  if (error) {
    engine::log::Error("data folder {} cannot be made: {}", settings.dataDir, error.message());
    return kExitFailure;
  }

  if (!args.eventsOut.empty()) {
    std::string problem;
    if (!net::events::Open(args.eventsOut, problem)) {
      engine::log::Error("--events-out: {}", problem);
      return kExitUsage;
    }
  }
  // The last event line, written once the engine is gone, whatever the run's end.
  const int code = RunScene(args, settings);
  net::events::Exit(code);
  net::events::Close();
  return code;
}

// Before the scene starts again under --watch: the modules scripts required are forgotten, so that
// `require` reads them anew, and so are the assets of the last round (text assets are found by name
// before the folder is read). The standard libraries stay.
void ForgetScriptsAndAssets() {
  engine::Assets::Clear();
  if (!script::MainEnv::Exists()) return;
  lua_State* L = script::MainEnv::Get().State();
  const int top = lua_gettop(L);
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  std::vector<std::string> names;
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) names.emplace_back(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  static const std::set<std::string> kKept = {"_G",   "string", "table", "math",    "coroutine",
                                              "utf8", "os",     "io",    "package", "debug"};
  for (const std::string& name : names) {
    if (kKept.count(name)) continue;
    lua_pushnil(L);
    lua_setfield(L, -2, name.c_str());
  }
  lua_settop(L, top);
}

int RunScene(const RunArgs& args, const framework::Settings& settings) {
  int exitCode = 0;
  settings.ApplyToScripts();
  RegisterAllComponents();
  // Outlives the engine, so that a fault of the teardown (an ondestroy that fails) counts too.
  engine::FaultRecord faults;
  std::unique_ptr<ContentWatch> watch;
  const std::filesystem::path contentFolder = std::filesystem::path(args.scene).has_parent_path()
                                                  ? std::filesystem::path(args.scene).parent_path()
                                                  : ".";
  if (args.watch) {
    watch = std::make_unique<ContentWatch>(contentFolder);
    lua::LuaInterface::SetScriptOverlay(ContentScripts(contentFolder));
    stopRequested.store(false);
    script::ClearScriptInterrupt();
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    engine::log::Info("watch: {} is watched; a change starts the scene again", contentFolder.string());
  }
  for (;;) {
    bool restart = false;
    {
      engine::Engine engine;
      settings.ApplyTo(engine.Application());
      for (const std::string& line : settings.Describe())
        engine::log::Info("setting {}", line);
      // Opened before the scene, so that its frame service reads the sources before any fade steps.
      std::unique_ptr<gameplay::AudioRecorder> audioRecorder;
      if (!args.audioOut.empty()) {
        audioRecorder = gameplay::AudioRecorder::Open(args.audioOut);
        if (!audioRecorder) return kExitFailure;
      }

      // The input file is checked whole before the scene loads: a bad line costs nothing of the run.
      std::optional<engine::InputScript> inputScript;
      if (!ReadInputOptions(args.input, inputScript)) return kExitUsage;

      std::vector<engine::GameObject*> roots = engine::LoadScene(args.scene);
      if (roots.empty()) {
        engine::log::Error("scene {} has nothing to run", args.scene);
        return kExitFailure;
      }
      engine::log::Info("scene {} loaded", args.scene);
      std::unique_ptr<render::FrameRecorder> recorder;
      if (!StartRendering(args.render, engine, recorder)) return kExitFailure;
      std::unique_ptr<InputSession> inputSession =
          InputSession::Start(args.input, args.render, std::move(inputScript), engine, audioRecorder.get());
      if (!inputSession) return kExitFailure;

      WatchDownloadsOnTheConsole();
      // A watching run holds its handlers from before the first round to after the last: a stop that
      // comes while a round loads must end the run too, not kill it or be forgotten.
      if (!watch) {
        stopRequested.store(false);
        script::ClearScriptInterrupt();
        std::signal(SIGINT, RequestStop);
        std::signal(SIGTERM, RequestStop);
      }
      // The signal handler may only touch the flag; the engine is told on its own thread, once a frame.
      engine.AddFrameService([&engine] {
        if (stopRequested.load()) engine.Quit();
      });
      // Four looks a second of real time, whatever the frame rate.
      auto nextLook = std::chrono::steady_clock::now();
      if (watch)
        engine.AddFrameService([&] {
          if (std::chrono::steady_clock::now() < nextLook) return;
          nextLook = std::chrono::steady_clock::now() + kWatchInterval;
          std::string which;
          if (!watch->Changed(which)) return;
          engine::log::Info("watch: {} changed; the scene starts again", which);
          restart = true;
          engine.Quit();
        });
      std::uint64_t frames = engine.Run(args.frames);
      if (recorder) recorder->Finish();
      inputSession.reset();
      hotupdate::WatchDownloads({});
      if (!watch) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
      }
      engine::log::Info("ran {} frames at {} fps", frames, engine.Application().TargetFrameRate());
      exitCode = engine.Application().ExitCode();
      if (audioRecorder)
        engine::log::Info("audio out {}: {} frames", args.audioOut, audioRecorder->FramesWritten());
    }
    if (!watch || stopRequested.load()) break;
    if (!restart) {
      // The scene ended by itself (a quit, --frames): the next change starts it again; Ctrl-C ends.
      engine::log::Info("watch: the scene ended; waiting for a change under {}", contentFolder.string());
      std::string which;
      while (!stopRequested.load() && !watch->Changed(which))
        std::this_thread::sleep_for(kWatchInterval);
      if (stopRequested.load()) break;
      engine::log::Info("watch: {} changed; the scene starts again", which);
    }
    ForgetScriptsAndAssets();
  }
  if (watch) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
  }
  if (args.strict && faults.Count() > 0) {
    std::vector<std::string> summary = faults.Summary(kFaultsShown);
    summary.front() = "strict run: " + summary.front();
    for (const std::string& line : summary)
      engine::log::Error(line);
    exitCode = kFaultExitCode;
  }
  if (exitCode != 0) engine::log::Info("exit code {}", exitCode);
  return exitCode;
}

CommandRunner MakeRun(CLI::App& command) {
  auto args = std::make_shared<RunArgs>();
  command.add_option("--scene", args->scene, "Scene file (JSON) to load and run")->required();
  command
      .add_option("--frames", args->frames,
                  "Run this many frames at most (default: until the application quits or Ctrl-C)")
      ->check(WholeRange(1, 1000000000));
  command.add_option("--data-dir", args->dataDir, "Persistent data folder (setting dataDir)");
  command.add_option("--platform", args->platform, "Platform kind, e.g. Android (setting platform)");
  command.add_option("--settings", args->settingsFile, "Settings file (JSON, see docs/settings.md)");
  command.add_option("--log-level", args->logLevel, "info, warning or error (setting logLevel)");
  command.add_option("--audio-out", args->audioOut,
                     "Mix what the audio sources play into this WAV file (48000 Hz stereo float)");
  command.add_option("--events-out", args->eventsOut,
                     "Write one JSON line per network event and script mark to FILE, - (standard "
                     "output) or fd:N (docs/events.md)");
  command.add_option("--set", args->overrides, "Override one setting: KEY=VALUE (repeatable)");
  command.add_flag("--watch", args->watch,
                   "Start the scene again whenever a scene, template or script under its folder changes "
                   "(modules are required anew); Ctrl-C ends");
  command.add_flag("--strict", args->strict,
                   "Exit with code 3 when a script error, unknown component type, missing script or failed "
                   "asset request happened, and end with a summary of them");
  AddRenderOptions(command, args->render);
  AddInputOptions(command, args->input);
  command.footer("Settings: defaults, then --settings FILE, then the options above (docs/settings.md).");
  return [args] { return Run(*args); };
}

const CommandRegistration registration{"run", "Run a scene headless at 40 frames per second", MakeRun};

}  // namespace
}  // namespace app
