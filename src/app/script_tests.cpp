/*
 * Runs Lua test files, each in a child process of its own, and turns their results into console
 * text, an optional JUnit file and an exit code. RunFiles is the parent: through RunChild it
 * starts this same program for one file after another and reads JSON lines from its standard
 * output. In the child, RunFileHere binds the __testkit natives, then runs the prelude, the
 * assertion set-up and the test file, and Report prints each result. The natives share the global
 * child state, so a process runs one file at a time. SetVars must come before either side runs, as
 * both read Vars.
 */
#include "app/script_tests.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <lua.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "app/register_all.h"
#include "app/script_test_prelude.h"
#include "devserver/account_server.h"
#include "devserver/content_server.h"
#include "devserver/game_server.h"
#include "devserver/login_registry.h"
#include "devserver/login_server.h"
#include "engine/engine.h"
#include "engine/file_io.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "framework/settings.h"
#include "script/class.h"
#include "script/error.h"
#include "script/function.h"
#include "script/lua_env.h"
#include "script/main_env.h"
#include "script/table.h"

// Handed to posix_spawn, so a child sees the same environment variables as the parent.
extern char** environ;

namespace app::scripttests {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Sizes are in bytes: 4 << 20 is 4194304 for a test file, and 1 << 20 is 1048576 for an assertion
// module.
constexpr std::uint64_t kMaxTestFileBytes = std::uint64_t{4} << 20;
constexpr std::uint64_t kMaxModuleBytes = std::uint64_t{1} << 20;
constexpr int kMaxFramesPerCall = 1000000;
// Used on both sides: the parent kills a child after this time, and the child gives its scripts
// the same bound for one call into Lua.
constexpr auto kFileTimeLimit = std::chrono::seconds(120);
constexpr std::size_t kMaxChildOutput = std::size_t{64} << 20;
// Where Debian's lua-luassert and lua-say put their pure Lua modules.
constexpr const char* kLuaModuleRoot = "/usr/share/lua/5.4";

// The name must be longer than the suffix, so a file called just "_spec.lua" is no test. For
// "login_spec.lua", 14 characters against a suffix of 9, the comparison starts at index 5.
bool IsTestFileName(const std::string& name) {
  for (const char* suffix : {"_spec.lua", "_test.lua", "_spec.lua.txt", "_test.lua.txt"}) {
    const std::string s = suffix;
    if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) return true;
  }
  return false;
}

// --- the child ----------------------------------------------------------------------------------------

struct TestKitApi {};

// NAME=VALUE pairs of --var, for the tests (the parent passes them on to each child).
std::vector<std::pair<std::string, std::string>>& Vars() {
  // Pairs stay in the order given, repeated names included, and RunChild passes them on in that
  // order. The static is built at the first call.
  static std::vector<std::pair<std::string, std::string>> vars;
  return vars;
}

// The substitute servers of a child, on loopback ports, as `client serve` runs them.
struct Servers {
  // Declared first because members are built in this order and the login and game servers both
  // take the registry, which they share.
  std::shared_ptr<devserver::LoginRegistry> registry = std::make_shared<devserver::LoginRegistry>();
  devserver::LoginServer login{registry};
  devserver::GameServer game{registry};
  // Built later than its neighbours, in StartServers, because its options carry the version code
  // that the test chose.
  std::unique_ptr<devserver::AccountServer> account;
  devserver::ContentServer content;
};

// What the natives of one child reach: the engine, the log of the current test, the file's folder, its
// data folder and its servers.
struct ChildState {
  engine::Engine* engine = nullptr;
  engine::LogCapture* log = nullptr;
  // Count of log entries when the current test began. It is 0 while the test file loads, so
  // log_lines called then gives everything captured so far.
  std::size_t logStart = 0;
  fs::path folder, data;
  std::unique_ptr<Servers> servers;
  // Once servers run, frames keep to 40 a second of real time: the servers and the network answer in
  // real time, and the scripts' time-outs count game time.
  std::chrono::steady_clock::time_point nextFrame{};
};
// The natives bound to Lua take no context argument, so they find the run's state here.
// RunFileHere fills it before any script runs.
ChildState child;

// Steps the engine by one frame, at once without servers and paced with them. A late frame is not
// made up for: if the next is due at 125 ms but the last step ended at 160, it runs straight away
// and the one after is due at 160 + 25 = 185 ms, so a slow step causes no burst of quick ones.
void Frame() {
  if (child.servers) {
    std::this_thread::sleep_until(child.nextFrame);
    child.nextFrame =
        std::max(child.nextFrame, std::chrono::steady_clock::now()) + std::chrono::milliseconds(25);
  }
  child.engine->Step();
}

// Splits "3:17:5" into 3, 17 and the rest "5". sscanf also returns 2 when the second colon is
// missing, but then %n is never reached and consumed stays 0, which is how that case is told
// apart. Both numbers must fit 16 bits, as the callers cast them, and the rest may not be empty.
bool ParseTriple(const std::string& text, int& a, int& b, std::string& rest) {
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%d:%d:%n", &a, &b, &consumed) != 2 || consumed == 0) return false;
  rest = text.substr(static_cast<std::size_t>(consumed));
  return a >= 0 && a <= 0xFFFF && b >= 0 && b <= 0xFFFF && !rest.empty();
}

// servers{content_root = DIR, error_reply = 'M:I:CODE', push_after_auth = 'M:I:TEXT', version_code = '200'}:
// starts the login, game and account servers (and nginx serving DIR, a bundle root) and points the
// client's settings at them. The answer: {account_port, login_port, game_port, content_url}.
script::Table StartServers(lua_State* L, const std::optional<script::Table>& options) {
  // One set of servers per test file: they stay up until RunFileHere ends, across all tests of the
  // file.
  if (child.servers) throw script::Error("servers: already running in this file");
  // An option that is absent or not a string reads as empty, and empty means not asked for. A
  // number such as version_code = 200 is therefore passed over, and the default applies.
  auto text = [&](const char* key) {
    return options && options->TypeOf(key) == LUA_TSTRING ? options->Get<std::string>(key) : std::string();
  };
  // Held locally until everything has worked. A throw on the way destroys what was started and
  // leaves child.servers empty, so a later call can try again.
  auto servers = std::make_unique<Servers>();
  const std::string versionCode = text("version_code");
  servers->account = std::make_unique<devserver::AccountServer>(
      devserver::AccountServer::Options{.versionCode = versionCode.empty() ? "200" : versionCode});
  if (const std::string reply = text("error_reply"); !reply.empty()) {
    int module = 0, message = 0;
    std::string code;
    if (!ParseTriple(reply, module, message, code))
      throw script::Error("servers: error_reply wants M:I:CODE");
    servers->game.SetErrorReply(static_cast<std::uint16_t>(module), static_cast<std::uint16_t>(message),
                                static_cast<std::uint16_t>(std::stoi(code)));
  }
  if (const std::string push = text("push_after_auth"); !push.empty()) {
    int module = 0, message = 0;
    std::string body;
    if (!ParseTriple(push, module, message, body))
      throw script::Error("servers: push_after_auth wants M:I:TEXT");
    servers->game.SetAuthPush(static_cast<std::uint16_t>(module), static_cast<std::uint16_t>(message), body);
  }
  if (!servers->login.Start() || !servers->game.Start() || !servers->account->Start())
    throw script::Error("servers: a substitute server did not start");
  std::string cdnUrl = "http://127.0.0.1";
  if (const std::string root = text("content_root"); !root.empty()) {
    // A relative content_root counts from the test file's folder, not from the working directory.
    const fs::path folder = fs::path(root).is_absolute() ? fs::path(root) : child.folder / root;
    if (!servers->content.Start(folder, "Android"))
      throw script::Error("servers: " + servers->content.Error());
    cdnUrl = servers->content.Url();
  }
  // Has to wait until the login and game servers have started, since their port numbers go into
  // the version info.
  servers->account->SetVersionInfo(devserver::AccountServer::MakeVersionInfo(
      "0.0.0.12", "127.0.0.1", servers->login.Port(), "127.0.0.1", servers->game.Port(), cdnUrl));
  // The key goes into the data folder of this run, which RunFileHere deletes at the end.
  const std::string key = (child.data / "account-client.pem").string();
  if (!servers->account->WritePrivateKeyPem(key)) throw script::Error("servers: cannot write " + key);
  framework::Settings& settings = framework::Settings::Current();
  if (!settings.Set("accountPort", std::to_string(servers->account->Port())) ||
      !settings.Set("rsaPrivateKeyFile", key))
    throw script::Error("servers: the settings refused the servers' port or key");
  // The new port and key file are set above and handed to the scripts here, so scripts that read
  // them earlier would not have had these values.
  settings.ApplyToScripts();
  script::Table answer = script::Table::New(L);
  answer.Set("account_port", static_cast<int>(servers->account->Port()));
  answer.Set("login_port", static_cast<int>(servers->login.Port()));
  answer.Set("game_port", static_cast<int>(servers->game.Port()));
  answer.Set("content_url", cdnUrl);
  child.servers = std::move(servers);
  // Pacing starts from now: the first frame after this call is due at once, the next 25 ms later.
  child.nextFrame = std::chrono::steady_clock::now();
  return answer;
}

// Gives "FILE:LINE" for a stack level, or an empty string when the level does not exist or is a C
// function, whose current line is -1. The prelude asks for level 3: 0 is this native, 1 is add, 2
// is it or describe, and 3 is the test file's own line.
std::string Place(lua_State* L, int level) {
  lua_Debug ar;
  if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "Sl", &ar) || ar.currentline < 0) return {};
  return std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
}

// A narrow debug.getinfo for luassert: where a level or function is, and nothing of its variables.
script::Pushed GetInfo(lua_State* L) {
  lua_Debug ar;
  // Given a function instead of a level, it describes where that function is defined. The ">" form
  // takes the function from the top of the stack, so a copy is pushed first, and currentline is -1
  // as no call is active.
  if (lua_type(L, 1) == LUA_TFUNCTION) {
    lua_pushvalue(L, 1);
    if (!lua_getinfo(L, ">Sl", &ar)) return {0};
  } else {
    // Levels count from the caller of getinfo, as debug.getinfo's do (level 0 is this native).
    if (!lua_getstack(L, static_cast<int>(luaL_optinteger(L, 1, 1)), &ar) || !lua_getinfo(L, "Sl", &ar)) {
      // nil for a level beyond the stack, as debug.getinfo gives, so a loop that climbs the levels
      // knows where to stop.
      lua_pushnil(L);
      return {1};
    }
  }
  lua_createtable(L, 0, 5);
  lua_pushstring(L, ar.source ? ar.source : "?");
  lua_setfield(L, -2, "source");
  lua_pushstring(L, ar.short_src);
  lua_setfield(L, -2, "short_src");
  lua_pushinteger(L, ar.currentline);
  lua_setfield(L, -2, "currentline");
  lua_pushinteger(L, ar.linedefined);
  lua_setfield(L, -2, "linedefined");
  lua_pushstring(L, ar.what ? ar.what : "?");
  lua_setfield(L, -2, "what");
  return {1};
}

// Writes one result as one line of JSON, the form RunChild reads back. Line breaks inside a
// message are escaped by the dump, so a long error still takes a single line.
void Report(std::string_view status, std::string_view name, std::string_view message,
            std::string_view where) {
  json line = {{"status", status}, {"name", name}, {"message", message}, {"where", where}};
  // The replace handler swaps bytes that are not valid UTF-8 for a replacement character; the
  // default handler would throw, and the result would be lost.
  std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Standard output is a pipe here and therefore fully buffered. Without the flush, results
  // already reached would vanish if the child crashed or was killed.
  std::fflush(stdout);
}

void StepFrames(int frames) {
  if (frames < 0 || frames > kMaxFramesPerCall)
    throw script::Error(fmt::format("step: {} frames; allowed: 0 to {}", frames, kMaxFramesPerCall));
  for (int i = 0; i < frames; ++i)
    Frame();
}

void BindTestKit() {
  script::Class<TestKitApi>("__testkit")
      .Static("where", [](lua_State* L, int level) { return Place(L, level); })
      .Static("getinfo", [](lua_State* L) { return GetInfo(L); })
      .Static("report", [](std::string_view status, std::string_view name, std::string_view message,
                           std::string_view where) { Report(status, name, message, where); })
      .Static("begin", [] { child.logStart = child.log->Entries().size(); })
      .Static("finish", [] {})
      .Static("step", [](std::optional<int> frames) { StepFrames(frames.value_or(1)); })
      .Static(
          "run_until",
          [](script::Function<bool()> condition, std::optional<int> maxFrames) {
            // With servers running, frames come at 40 a second, so the default of 400 frames is
            // about ten seconds of waiting.
            const int limit = maxFrames.value_or(400);
            if (limit < 1 || limit > kMaxFramesPerCall)
              throw script::Error(
                  fmt::format("run_until: {} frames; allowed: 1 to {}", limit, kMaxFramesPerCall));
            // Checks the condition once more than it steps. With a limit of 2 it checks, steps,
            // checks, steps and checks again, so a condition that the last frame makes true still
            // counts. The answer is the number of frames stepped, 0 if it held from the start.
            for (int frame = 0; frame <= limit; ++frame) {
              if (condition()) return frame;
              if (frame < limit) Frame();
            }
            throw script::Error(fmt::format("run_until: the condition did not hold within {} frames", limit));
          })
      .Static("load_scene",
              [](std::string_view path) {
                // As with content_root, a relative path counts from the test file's folder.
                const fs::path file = fs::path(path).is_absolute() ? fs::path(path) : child.folder / path;
                const auto roots = engine::LoadScene(file.string());
                if (roots.empty())
                  throw script::Error("load_scene: " + file.string() + " has nothing to load");
                return static_cast<int>(roots.size());
              })
      // Presses through the input layer, as a person's finger: delivered at the next frame's input step.
      .Static("press",
              [](std::string_view path) {
                engine::GameObject* object = engine::GameObject::Find(path);
                // Both failures throw, so a press on a missing or hidden element fails the test at
                // once instead of leaving a later check to fail.
                if (!object) throw script::Error("press: no object at '" + std::string(path) + "'");
                if (!child.engine->UserInput().QueueTapOn(*object))
                  throw script::Error("press: '" + std::string(path) + "' is no element on the screen");
              })
      .Static("tap",
              [](float x, float y) {
                child.engine->UserInput().QueueTap({x, y});
              })
      .Static(
          "screen",
          [](float width, float height) {
            // Written as a negated "in range" so that NaN is refused too: every comparison with
            // NaN is false.
            if (!(width >= 1 && height >= 1 && width <= 16384 && height <= 16384))
              throw script::Error(fmt::format("screen: {} x {}; allowed: 1 to 16384 a side", width, height));
            child.engine->UserInput().SetScreenSize({width, height});
          })
      .Static("servers",
              [](lua_State* L, std::optional<script::Table> options) { return StartServers(L, options); })
      .Static("vars",
              [](lua_State* L) {
                script::Table vars = script::Table::New(L);
                for (const auto& [name, value] : Vars())
                  vars.Set(name, value);
                return vars;
              })
      .Static("log_lines", [] {
        std::vector<std::string> lines;
        const auto entries = child.log->Entries();
        for (std::size_t i = std::min(child.logStart, entries.size()); i < entries.size(); ++i)
          lines.push_back(fmt::format("[{}] {}", engine::LogLevelName(entries[i].level), entries[i].text));
        return lines;
      });
}

// The pure Lua modules a test may require besides the game's: luassert and say, from Debian's packages,
// loaded as text chunks inside the same sandbox, with a narrow debug library of their own.
std::optional<script::LuaEnv::Module> LoadAssertModule(const std::string& name) {
  // Any other name is left alone by returning nullopt. Slashes are refused as well, because the
  // dots become slashes below and the name turns into a path under the module root.
  const bool ours = name == "say" || name == "luassert" || name.rfind("luassert.", 0) == 0;
  if (!ours || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_.") != std::string::npos ||
      name.find("..") != std::string::npos)
    return std::nullopt;
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '.', '/');
  // Follows Lua's own search order. For "luassert" it tries luassert.lua and then
  // luassert/init.lua under the root; a candidate that is missing, too large or unreadable is
  // passed over.
  for (const fs::path candidate :
       {fs::path(kLuaModuleRoot) / (relative + ".lua"), fs::path(kLuaModuleRoot) / relative / "init.lua"}) {
    std::string problem;
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec)) continue;
    auto text = engine::ReadFileBounded(candidate, kMaxModuleBytes, problem);
    if (!text) continue;
    // On the first line, so the module's own line numbers stay as they are.
    return script::LuaEnv::Module{name,
                                  "local debug, io = __testkit_shims.debug, __testkit_shims.io; " + *text};
  }
  return std::nullopt;
}

// Runs after the prelude and before the test file. The shims must exist before the first require,
// since LoadAssertModule puts a line reading them at the head of each module. It then replaces the
// global assert with luassert and gives the natives short global names. Here vars is a table
// filled once, not a function.
constexpr const char* kAssertSetUp = R"lua(
__testkit_shims = {
  debug = { getmetatable = getmetatable, setmetatable = setmetatable, getinfo = __testkit.getinfo,
            traceback = debug and debug.traceback },
  io = { type = function() return nil end, write = function() end },
}
local ok, luassert = pcall(require, 'luassert')
if not ok then
  error('luassert is not installed (Debian package lua-luassert): ' .. tostring(luassert), 0)
end
assert = luassert
spy = require('luassert.spy')
match = require('luassert.match')
step = __testkit.step
run_until = __testkit.run_until
load_scene = __testkit.load_scene
log_lines = __testkit.log_lines
servers = __testkit.servers
press = __testkit.press
tap = __testkit.tap
screen = __testkit.screen
vars = __testkit.vars()
find = GameObject.Find
)lua";

}  // namespace

// Splits at the first "=", so "A=b=c" gives the name A and the value "b=c", and "A=" gives an
// empty value. An empty name is refused. Pairs ahead of a refused one have already been added.
bool SetVars(const std::vector<std::string>& pairs, std::string& error) {
  for (const std::string& pair : pairs) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0) {
      error = "--var " + pair + ": NAME=VALUE expected";
      return false;
    }
    Vars().emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
  }
  return true;
}

bool FindTestFiles(const std::vector<std::string>& paths, std::vector<fs::path>& files, std::string& error) {
  for (const std::string& path : paths) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status)) {
      error = path + " does not exist";
      return false;
    }
    // A file named directly is taken whatever it is called; the name test applies only to files
    // found by searching a folder.
    if (!fs::is_directory(status)) {
      files.emplace_back(path);
      continue;
    }
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec) && IsTestFileName(it->path().filename().string()))
        files.push_back(it->path());
    }
    // Each increment clears ec or sets it, so a value left here means that opening the folder or
    // walking it failed, not that one entry could not be examined.
    if (ec) {
      error = "cannot search " + path + ": " + ec.message();
      return false;
    }
  }
  // unique removes only neighbours, hence the sort. A file reached by two arguments runs once if
  // both spell its path alike; "a/x_spec.lua" and "./a/x_spec.lua" remain two entries.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return true;
}

// The child's whole run. It returns 0 even when tests fail, because failures travel as reports;
// RunChild takes any other exit code as a breakdown of the process and counts an extra failure for
// it.
int RunFileHere(const fs::path& file) {
  engine::log::EnableConsole(false);  // the log is the tests' to read; standard output carries the results
  // Declared outside the engine's block, so the capture is still there while the engine shuts
  // down.
  engine::LogCapture log;
  child.log = &log;
  child.folder = file.parent_path();
  if (child.folder.empty()) child.folder = ".";
  std::string data = (fs::temp_directory_path() / "vellandor-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so data holds the real folder name afterwards.
  // Each run gets an empty folder that no other run shares.
  if (!::mkdtemp(data.data())) {
    Report("fail", file.string(), "cannot make a data folder: " + std::string(std::strerror(errno)), "");
    return 0;
  }
  child.data = data;
  framework::Settings& settings = framework::Settings::Current();
  settings.dataDir = data;
  // A test file runs as one call into Lua that steps the engine itself; its bound is the file's own.
  settings.scriptCallSeconds = static_cast<std::uint32_t>(kFileTimeLimit.count());
  settings.ApplyToScripts();
  RegisterAllComponents();
  BindTestKit();
  {
    engine::Engine engine;
    child.engine = &engine;
    engine.Application().SetPersistentDataPath(data);
    script::LuaEnv& env = script::MainEnv::Get();
    env.AddLoader(LoadAssertModule);
    std::string problem;
    // Read before the try block, but a failure is thrown inside it, so an unreadable or oversized
    // file is reported like any other error.
    auto code = engine::ReadFileBounded(file, kMaxTestFileBytes, problem);
    try {
      // The order matters: the prelude defines describe and it, the set-up defines the assertions,
      // the test file then only collects its tests, and __testkit_run finally runs them. An error
      // at the top level of the file skips that last step, so none of its tests run and one
      // failure stands for the file.
      env.Run(kTestPrelude, "testkit");
      env.Run(kAssertSetUp, "testkit");
      if (!code) throw script::Error(file.string() + " " + problem);
      env.Run(*code, file.string());
      env.Run("__testkit_run()", "testkit");
    } catch (const std::exception& error) {
      Report("fail", file.filename().string(), error.what(), "");
    }
    child.engine = nullptr;
  }
  child.servers.reset();  // after the engine, whose connections end first
  std::error_code ec;
  // Takes the servers' key file with it. The error code keeps a failed removal from throwing, so
  // it changes no result.
  fs::remove_all(data, ec);
  return 0;
}

// --- the parent ---------------------------------------------------------------------------------------

namespace {

// One test's outcome, or one failure of the whole file, which then has the name "(file)". The
// status is "ok", "pending" or "fail" as the prelude sends it; where may be empty.
struct Result {
  std::string file, status, name, message, where;
};

// Runs `client test --child FILE`, reading its results as they come, within the time limit.
std::vector<Result> RunChild(const fs::path& file) {
  std::vector<Result> results;
  // Failures of the process itself become ordinary results, so they are counted, printed and
  // written to the JUnit file like failed tests.
  auto failFile = [&](const std::string& why) {
    results.push_back({file.string(), "fail", "(file)", why, ""});
  };
  int out[2];
  // Close-on-exec keeps both pipe ends out of the started program. The copy that dup2 makes as its
  // standard output lacks the flag, so that one stays open.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    failFile("cannot make a pipe");
    return results;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // /proc/self/exe is the running program itself, so the child is the same build whatever the
  // working directory or PATH.
  std::vector<std::string> words = {"/proc/self/exe", "test", "--child", file.string()};
  for (const auto& [name, value] : Vars()) {
    words.push_back("--var");
    words.push_back(name + "=" + value);
  }
  // Filled only when words is complete: adding a word later could move the strings and leave these
  // pointers dangling. posix_spawn needs the null at the end.
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string& self = words.front();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's own write end is closed right after this. While it stayed open, read would never
  // report the end of the output after the child has gone.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // posix_spawn returns the error number itself, which is why strerror gets this value and not
  // errno.
  if (spawned != 0) {
    ::close(out[0]);
    failFile(std::string("cannot start a child: ") + std::strerror(spawned));
    return results;
  }
  // One deadline for the whole file, however many tests it has or however often it writes.
  const auto deadline = std::chrono::steady_clock::now() + kFileTimeLimit;
  std::string text;
  bool timedOut = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    // Waits at most a second at a time. A time-out or an interrupting signal both lead back to the
    // top, where the time left is worked out again.
    if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000))) <= 0) continue;
    char buffer[65536];
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // 0 is the end of the output, reached once no process holds the write end any more.
    if (got <= 0) break;
    // A chunk that would take the text past 64 << 20 = 67108864 bytes is dropped and reading ends;
    // the lines collected before it still count.
    if (text.size() + static_cast<std::size_t>(got) > kMaxChildOutput) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  // Must come before waitpid, which would otherwise wait for a child that is still running. The
  // wait also collects the exit status used below.
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::size_t start = 0;
  // Only lines that end in a newline are read, so one cut short by a kill is ignored. Parsing
  // without exceptions gives a discarded value for other text on standard output, and such lines
  // are skipped too.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const json line = json::parse(std::string_view(text).substr(start, end - start), nullptr, false);
    if (!line.is_object()) continue;
    auto field = [&](const char* key) { return line.value(key, std::string()); };
    results.push_back({file.string(), field("status"), field("name"), field("message"), field("where")});
  }
  // Tested ahead of the exit status, so a child killed here is reported as too slow and not as
  // ended by a signal. Results it sent before the limit are kept.
  if (timedOut)
    failFile(fmt::format("did not finish within {} s", kFileTimeLimit.count()));
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    failFile(WIFSIGNALED(status) ? fmt::format("ended by signal {}", WTERMSIG(status))
                                 : fmt::format("ended with exit code {}", WEXITSTATUS(status)));
  return results;
}

// Fit for both text and attributes: single quotes can stay because JUnit puts its attributes in
// double quotes.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // The cast matters where char is signed: bytes of 0x80 and above would be negative, count
        // as below 0x20 and be dropped, which would break UTF-8 text.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') continue;  // not allowed in XML
        out += c;
    }
  }
  return out;
}

// Builds one testsuite per file, even for a file without results. The cases are gathered first
// because the counts belong in the suite's opening tag.
std::string JUnit(const std::vector<fs::path>& files, const std::vector<Result>& results) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n";
  for (const fs::path& file : files) {
    std::string cases;
    int tests = 0, failures = 0, skipped = 0;
    for (const Result& r : results) {
      if (r.file != file.string()) continue;
      ++tests;
      cases += fmt::format("    <testcase classname=\"{}\" name=\"{}\"", XmlEscaped(file.string()),
                           XmlEscaped(r.name));
      if (r.status == "fail") {
        ++failures;
        // The attribute gets only the first line of the message and the element the whole of it.
        // Without a line break find gives npos, and substr takes everything.
        cases += fmt::format(">\n      <failure message=\"{}\">{}</failure>\n    </testcase>\n",
                             XmlEscaped(r.message.substr(0, r.message.find('\n'))), XmlEscaped(r.message));
      } else if (r.status == "pending") {
        ++skipped;
        cases += ">\n      <skipped/>\n    </testcase>\n";
      } else {
        cases += "/>\n";
      }
    }
    xml += fmt::format(
        "  <testsuite name=\"{}\" tests=\"{}\" failures=\"{}\" skipped=\"{}\">\n{}  </testsuite>\n",
        XmlEscaped(file.string()), tests, failures, skipped, cases);
  }
  return xml + "</testsuites>\n";
}

}  // namespace

// Runs the files one after another and prints each file's results when its child has ended.
// Returns 1 if anything failed or the JUnit file could not be written, else 0; an empty list gives
// "0 passed, 0 failed" and 0.
int RunFiles(const std::vector<fs::path>& files, const std::string& junitFile) {
  std::vector<Result> all;
  int passed = 0, failed = 0, pending = 0;
  for (const fs::path& file : files) {
    for (Result& r : RunChild(file)) {
      if (r.status == "ok") {
        ++passed;
        std::cout << "ok      " << file.string() << ": " << r.name << "\n";
      } else if (r.status == "pending") {
        ++pending;
        std::cout << "pending " << file.string() << ": " << r.name << "\n";
      } else {
        ++failed;
        // A status that is neither ok nor pending counts as a failure. It is rewritten because
        // JUnit treats unknown words as passed, and the two reports would disagree.
        r.status = "fail";
        std::cout << "FAIL    " << file.string() << ": " << r.name << "\n";
        // The error's own place when it names one, else the test's.
        const bool placed =
            r.message.find(".lua") != std::string::npos && r.message.find(':') != std::string::npos;
        std::string text = (placed || r.where.empty() ? "" : r.where + ": ") + r.message;
        // Indents the lines that follow the first by eight spaces. The step of 9 skips the line
        // break and the spaces just added: in "a\nb" the break is at 1, and the search goes on at
        // 10, where "b" now stands.
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 9)
          text.insert(at + 1, "        ");
        std::cout << "        " << text << "\n";
      }
      // Moved only after the last use of r in this loop; the list is kept for the JUnit file.
      all.push_back(std::move(r));
    }
  }
  std::cout << passed << " passed, " << failed << " failed";
  if (pending > 0) std::cout << ", " << pending << " pending";
  std::cout << std::endl;
  if (!junitFile.empty()) {
    std::string error;
    if (!engine::WriteFileAtomically(junitFile, JUnit(files, all), error)) {
      std::cerr << "test: --junit: " << error << "\n";
      return 1;
    }
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace app::scripttests
