// The standard library as downloaded scripts see it: what is withheld (files, the environment, commands,
// native code, bytecode, the debug library's rewriting tools), what stays, and the binding's own check
// that a userdata is one of its objects, which holds even where a foreign userdata wears one of its
// metatables.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <glm/vec3.hpp>
#include <iterator>
#include <optional>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "script/engine_bindings.h"
#include "script/script.h"
#include "script/script_test.h"
#include "support/temp_dir.h"

namespace {

using script::LuaEnv;
using script::LuaError;

class SandboxTest : public ::testing::Test {
 protected:
  SandboxTest() { script::RegisterEngineBindings(); }

  std::string ErrorOf(const std::string& code) { return scripttest::ErrorOf(env, code); }

  LuaEnv env;
};

TEST_F(SandboxTest, ToolsThatRewriteTheBindingRunCommandsOrLoadNativeCodeAreWithheld) {
  for (const char* name : {"debug.setmetatable",
                           "debug.getmetatable",
                           "debug.setupvalue",
                           "debug.getupvalue",
                           "debug.upvaluejoin",
                           "debug.upvalueid",
                           "debug.getregistry",
                           "debug.setuservalue",
                           "debug.getuservalue",
                           "debug.sethook",
                           "debug.gethook",
                           "debug.getlocal",
                           "debug.setlocal",
                           "debug.debug",
                           "require('debug').setmetatable",
                           "package.loaded.debug.getregistry",
                           "os.execute",
                           "package.loadlib",
                           "package.searchers[2]",
                           "package.searchers[3]",
                           "package.searchers[4]",
                           "package.searchpath",
                           "package.path",
                           "io",
                           "package.loaded.io",
                           "os.getenv",
                           "os.remove",
                           "os.rename",
                           "os.tmpname",
                           "os.setlocale"}) {
    EXPECT_TRUE(env.Evaluate<bool>(std::string("return ") + name + " == nil")) << name;
  }
  EXPECT_EQ(env.Evaluate<std::string>("return package.cpath"), "");
}

TEST_F(SandboxTest, WhatScriptsLegitimatelyUseStays) {
  for (const char* name :
       {"debug.traceback", "debug.getinfo", "print",          "string.dump",    "os.time",
        "os.clock",        "os.date",       "os.difftime",    "os.exit",        "load",
        "loadfile",        "dofile",        "require",        "pcall",          "setmetatable",
        "getmetatable",    "rawset",        "collectgarbage", "coroutine.wrap", "package.searchers[1]"}) {
    EXPECT_TRUE(env.Evaluate<bool>(std::string("return type(") + name + ") == 'function'")) << name;
  }
  EXPECT_NE(env.Evaluate<std::string>("return debug.traceback('here')").find("stack traceback:"),
            std::string::npos);
  EXPECT_EQ(env.Evaluate<int>("return debug.getinfo(1, 'l').currentline"), 1);
}

// A binary chunk in every way a script can hand one to the interpreter, a module of the client's loader
// included; a damaged one used to crash the process even inside pcall.
TEST_F(SandboxTest, BinaryChunksAreRefusedEverywhereTextLoads) {
  auto bytecode = env.Evaluate<std::string>("return string.dump(function() return 1 end)");
  std::string damaged = bytecode;
  for (std::size_t i = damaged.size() / 2; i < damaged.size(); ++i)
    damaged[i] = static_cast<char>(0xff);
  env.AddLoader([bytecode](const std::string& name) -> std::optional<LuaEnv::Module> {
    if (name == "binary") return LuaEnv::Module{"binary.lua.txt", bytecode};
    if (name == "text") return LuaEnv::Module{"text.lua.txt", "return 'from text'"};
    return std::nullopt;
  });
  env.Globals().Set("bytecode", bytecode);
  env.Globals().Set("damaged", damaged);

  // Each case leaves the loader's message (its nil-and-message result or its error) in `message`.
  for (const char* attempt : {
           "return load(bytecode)",
           "return load(bytecode, 'x', 'b')",
           "return load(bytecode, 'x', 'bt', {})",
           "return load(damaged, 'x', 'b')",
           "local sent = false\n"
           "return load(function() if sent then return nil end sent = true return bytecode end, 'x', 'b')",
           "return loadfile('binary')",
           "return loadfile('binary', 'b')",
           "return dofile('binary')",
           "return require('binary')",
       }) {
    std::string code = std::string("local ok, f, message = pcall(function() ") + attempt +
                       " end)\nif ok then return f == nil and message or 'loaded' end\nreturn f";
    std::string message = env.Evaluate<std::string>(code);
    EXPECT_NE(message.find("attempt to load a binary chunk"), std::string::npos)
        << attempt << ": " << message;
  }

  EXPECT_EQ(env.Evaluate<int>("return load('return 1 + 1')()"), 2);
  EXPECT_EQ(env.Evaluate<int>("return load('return x', 'n', 'b', {x = 5})()"), 5);
  EXPECT_EQ(env.Evaluate<std::string>("return loadfile('text')()"), "from text");
  EXPECT_EQ(env.Evaluate<std::string>("return dofile('text')"), "from text");
  EXPECT_EQ(env.Evaluate<std::string>("return require('text')"), "from text");
  // An environment given as nil is still told from none given.
  EXPECT_NE(ErrorOf("load('return print', 'n', 't', nil)()").find("_ENV"), std::string::npos);
  EXPECT_TRUE(env.Evaluate<bool>("return load('return print', 'n')() == print"));
}

// loadfile and dofile take the names require takes and reach only what the client's loaders give: a
// module they do not have is nil and a message (loadfile) or an error (dofile), as is one that does not
// compile; an environment given, even nil, becomes the chunk's.
TEST_F(SandboxTest, LoadfileAndDofileReadTheClientsLoadersOnly) {
  env.AddLoader([](const std::string& name) -> std::optional<LuaEnv::Module> {
    if (name == "Lua/answer") return LuaEnv::Module{"Lua/answer.lua.txt", "return answer or 42"};
    if (name == "Lua/broken") return LuaEnv::Module{"Lua/broken.lua.txt", "return +"};
    return std::nullopt;
  });
  struct Case {
    const char* code;
    const char* result;
  } cases[] = {
      {"return tostring(loadfile('Lua/answer')())", "42"},
      {"return tostring(dofile('Lua/answer'))", "42"},
      {"return tostring(loadfile('Lua/answer', 't', {answer = 7})())", "7"},
      {"return select(2, pcall(loadfile('Lua/answer', 't', nil)))",
       "Lua/answer.lua.txt:1: attempt to index a nil value (upvalue '_ENV')"},
      {"return select(2, loadfile('Lua/missing'))", "no cached script for module 'Lua/missing'"},
      {"return select(2, pcall(dofile, 'Lua/missing'))", "no cached script for module 'Lua/missing'"},
      {"return select(2, loadfile('Lua/broken'))",
       "error loading module 'Lua/broken' from the script cache:\n\tLua/broken.lua.txt:1: unexpected symbol "
       "near '+'"},
      {"return select(2, pcall(dofile))", "bad argument #1 to 'dofile' (string expected, got no value)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(env.Evaluate<std::string>(c.code), c.result) << c.code;
}

// What a hostile download tried, each probe through a script: reading the system's files and the
// process's environment, writing, renaming and deleting files outside the client's folders, running a
// file by its absolute path and finding one along package.path. None gets through, and the files are
// as they were.
TEST_F(SandboxTest, ScriptsReachNoFileAndNoEnvironment) {
  testsupport::TempDir dir;
  const auto victim = dir / "victim.txt";
  const auto planted = dir / "planted.lua";
  std::ofstream(victim) << "keep me";
  std::ofstream(planted) << "planted = 'ran' return 'ran'";
  env.Globals().Set("dir", dir.String());
  env.Globals().Set("victim", victim.string());
  env.Globals().Set("planted", planted.string());
  const char* probes[] = {
      "return io.open('/etc/passwd'):read('a')",
      "return io.lines('/proc/self/environ')()",
      "local f = io.open(dir .. '/written.txt', 'w') f:write('x') f:close() return 'written'",
      "return os.rename(victim, victim .. '.moved')",
      "return os.remove(victim)",
      "return dofile(planted)",
      "return loadfile(planted)()",
      "package.path = dir .. '/?.lua' return require('planted')",
      "return os.getenv('HOME') or os.getenv('PATH')",
      "return require('io').open(victim):read('a')",
      "return package.searchpath('planted', dir .. '/?.lua')",
  };
  for (const char* probe : probes) {
    std::string code = std::string("local ok, result = pcall(function() ") + probe +
                       " end)\nreturn tostring(ok and result ~= nil)";
    EXPECT_EQ(env.Evaluate<std::string>(code), "false") << probe;
  }
  EXPECT_TRUE(env.Evaluate<bool>("return planted ~= 'ran'"));
  std::ifstream kept(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
  EXPECT_FALSE(std::filesystem::exists(dir / "written.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "victim.txt.moved"));
}

// Scripts reach neither metatable of an exposed class: getmetatable answers with the class name and
// setmetatable refuses, on objects and on class tables alike.
TEST_F(SandboxTest, ClassMetatablesAreOutOfScriptsReach) {
  struct Case {
    const char* code;
    const char* result;
  } cases[] = {
      {"return getmetatable(Vector3(1, 2, 3))", "Vector3"},
      {"return getmetatable(Vector3)", "Vector3"},
      {"return select(2, pcall(setmetatable, Vector3(1, 2, 3), {}))",
       "bad argument #1 to 'setmetatable' (table expected, got Vector3)"},
      {"return select(2, pcall(setmetatable, Vector3, {}))", "cannot change a protected metatable"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(env.Evaluate<std::string>(c.code), c.result) << c.code;
}

// The report's attack, done from C++ now that scripts cannot: a userdata of a library (a file handle,
// say) wearing a class's metatable. The binding reads its own tag in the block, finds none, and never reads
// the handle as one of its objects, in a member call or when the handle is collected.
TEST_F(SandboxTest, AForeignUserdataWearingAClassMetatableIsNoObjectOfThatClass) {
  engine::Engine engine;
  engine::GameObject::Create("real");
  lua_State* L = env.State();
  struct Case {
    const char* className;
    std::vector<const char*> uses;  // each must fail as a call on a bad self
  } cases[] = {
      {"Vector3", {"return fake.x", "fake.y = 2", "return fake:ToString()"}},
      {"GameObject", {"return fake.name", "return fake:GetComponent('Text')", "fake:SetActive(false)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    {
      script::detail::StackGuard guard(L);
      std::memset(lua_newuserdatauv(L, 64, 0), 0, 64);
      lua_pushvalue(L, -1);
      lua_setglobal(L, "fake");
      const auto* info = script::detail::ClassRegistry::Instance().FindByName(c.className);
      ASSERT_NE(info, nullptr);
      ASSERT_EQ(lua_rawgetp(L, LUA_REGISTRYINDEX, info), LUA_TTABLE);
      lua_setmetatable(L, -2);
    }
    for (const char* use : c.uses) {
      std::string message = ErrorOf(use);
      EXPECT_NE(message.find("on bad self (" + std::string(c.className) + " expected, got userdata)"),
                std::string::npos)
          << use << ": " << message;
    }
    EXPECT_EQ(env.Evaluate<std::string>("return tostring(fake)").rfind("userdata: ", 0), 0u);
    env.Run("fake = nil collectgarbage() collectgarbage()", "collect");
  }
  EXPECT_TRUE(env.Evaluate<bool>("return GameObject.Find('real').name == 'real'"));
}

// Lua runs the finalizers of a cycle in reverse order of creation, so a script's finalizer can reach an
// object whose own finalizer already ran. The object then reads as no object, never as freed memory.
TEST_F(SandboxTest, AnObjectReachedAgainAfterItsCollectionIsNoObject) {
  env.Run(R"(
    local vector
    local probe = setmetatable({}, {__gc = function()
      local ok, message = pcall(function() return vector.x end)
      seen = tostring(ok) .. ': ' .. tostring(message)
    end})
    vector = Vector3(1, 2, 3)
  )",
          "resurrect");
  // Both locals went out of scope with the chunk; the finalizer keeps `vector` as its upvalue.
  env.Run("collectgarbage() collectgarbage()", "collect");
  auto seen = env.Evaluate<std::string>("return seen");
  EXPECT_EQ(seen.rfind("false: ", 0), 0u) << seen;
  EXPECT_NE(seen.find("Vector3 expected, got userdata"), std::string::npos) << seen;
}

class QuitTest : public SandboxTest {
 protected:
  engine::Engine engine;
};

TEST_F(QuitTest, ApplicationQuitAndOsExitRequestTheOrderlyQuitWithTheirCode) {
  struct Case {
    const char* code;
    int exitCode;
  } cases[] = {
      {"Application.Quit()", 0}, {"Application.Quit(4)", 4}, {"os.exit()", 0},
      {"os.exit(true)", 0},      {"os.exit(false)", 1},      {"os.exit(7, true)", 7},
  };
  for (const Case& c : cases) {
    engine::Engine inner;
    engine::LogCapture capture;
    env.Run(std::string(c.code) + " after = 'the script goes on'", "quit");
    EXPECT_TRUE(inner.QuitRequested()) << c.code;
    EXPECT_EQ(inner.Application().ExitCode(), c.exitCode) << c.code;
    EXPECT_EQ(capture.Texts(engine::LogLevel::Info),
              (std::vector<std::string>{"application quit, exit code " + std::to_string(c.exitCode)}))
        << c.code;
    EXPECT_EQ(env.Evaluate<std::string>("return after"), "the script goes on");
  }
  EXPECT_FALSE(engine.QuitRequested());
  EXPECT_EQ(ErrorOf("os.exit('now')"), "t:1: bad argument #1 to 'exit' (number expected, got string)");
  EXPECT_EQ(ErrorOf("Application.Quit(1.5)"),
            "t:1: bad argument #1 to 'Quit' (number has no integer representation)");
  EXPECT_FALSE(engine.QuitRequested());
}

TEST_F(QuitTest, TheFirstQuitDecidesTheCodeAndTheFrameInProgressEnds) {
  engine.Application().SetTargetFrameRate(0);
  int frames = 0;
  engine.AddFrameService([&] {
    if (++frames == 3) env.Run("Application.Quit(3) os.exit(0)", "quit");
  });
  EXPECT_EQ(engine.Run(10), 3u);
  EXPECT_EQ(engine.Application().ExitCode(), 3);
  engine.Quit();  // as Ctrl-C would
  EXPECT_EQ(engine.Application().ExitCode(), 3);
}

TEST_F(SandboxTest, QuitWithoutAnEngineIsAWarning) {
  engine::LogCapture capture;
  env.Run("Application.Quit(2) os.exit(1)", "quit");
  EXPECT_EQ(capture.Texts(engine::LogLevel::Warning),
            (std::vector<std::string>{"Application.Quit: no engine is running",
                                      "Application.Quit: no engine is running"}));
}

}  // namespace
