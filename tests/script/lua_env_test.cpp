/*
 * Checks the Lua environment from the C++ side: running chunks, converting results, loading
 * modules, holding handles to Lua values, and collecting garbage. Each test builds its own
 * environment, so globals and loaded modules do not leak between tests. Script failures are
 * expected to reach C++ as LuaError, with the message and the traceback kept apart. Several tests
 * also compare the raw Lua stack or registry before and after, because a leftover slot or
 * reference would not show in a script's result.
 */
#include "script/lua_env.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "script/script.h"

namespace {

using engine::LogLevel;
using script::LuaEnv;
using script::LuaError;

TEST(LuaEnvTest, RunsChunksAndConvertsResults) {
  LuaEnv env;
  EXPECT_EQ(env.Evaluate<int>("return 6 * 7"), 42);
  EXPECT_EQ(env.Evaluate<std::string>("return string.rep('ab', 2)"), "abab");
  // A chunk that returns several values is read as a tuple, one element per returned value in
  // order.
  auto [a, b] = env.Evaluate<std::tuple<int, std::string>>("return 1, 'x'");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, "x");
}

TEST(LuaEnvTest, RuntimeErrorCarriesMessageAndTraceback) {
  LuaEnv env;
  try {
    env.Run("local function inner() error('boom') end\ninner()", "main.lua");
    FAIL() << "no error";
  } catch (const LuaError& error) {
    EXPECT_EQ(error.Message(), "main.lua:1: boom");
    EXPECT_NE(error.Traceback().find("stack traceback:"), std::string::npos);
    EXPECT_NE(error.Traceback().find("in local 'inner'"), std::string::npos) << error.Traceback();
    EXPECT_EQ(std::string(error.what()), error.Message() + "\n" + error.Traceback());
  }
}

// Lua's error puts a position in front of string messages only, so 42 arrives as plain "42" with
// no "e:1:". A table is described by its type unless its metatable has __tostring.
TEST(LuaEnvTest, ErrorValuesThatAreNotTextsAreDescribed) {
  LuaEnv env;
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"error(setmetatable({}, {__tostring = function() return 'custom' end}))", "custom"},
      {"error({})", "(error object is a table value)"},
      {"error(nil)", "(error object is a nil value)"},
      {"error(42)", "42"},
  };
  for (const auto& c : cases) {
    try {
      env.Run(c.code, "e");
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.code;
    } catch (const LuaError& error) {
      EXPECT_EQ(error.Message(), c.message) << c.code;
    }
  }
}

TEST(LuaEnvTest, SyntaxErrorIsALuaErrorWithoutTraceback) {
  LuaEnv env;
  try {
    env.Run("local = 1", "bad.lua.txt");
    FAIL();
  } catch (const LuaError& error) {
    EXPECT_NE(error.Message().find("bad.lua.txt:1:"), std::string::npos) << error.Message();
    // Parsing fails before anything runs, so there is no call stack to trace.
    EXPECT_TRUE(error.Traceback().empty());
  }
}

TEST(LuaEnvTest, PrecompiledChunksAreRefused) {
  LuaEnv env;
  // string.dump yields bytecode that may contain zero bytes; std::string keeps its full length on
  // the way out and back in.
  auto bytecode = env.Evaluate<std::string>("return string.dump(function() return 1 end)");
  try {
    env.Run(bytecode, "dumped");
    FAIL();
  } catch (const LuaError& error) {
    EXPECT_NE(error.Message().find("binary chunk"), std::string::npos) << error.Message();
  }
}

TEST(LuaEnvTest, ChunkEnvironmentKeepsWritesAndFallsBackToGlobals) {
  LuaEnv env;
  script::Table scriptEnv = env.NewTable();
  script::Table meta = env.NewTable();
  // __index covers reads only: math is missing from scriptEnv and is found in the globals, while
  // the assignment to answer stays in scriptEnv because no __newindex is set. floor(41.5) is 41,
  // plus 1 gives 42.
  meta.Set("__index", env.Globals());
  scriptEnv.SetMetatable(meta);
  env.Run("answer = math.floor(41.5) + 1", "chunk", scriptEnv);
  EXPECT_EQ(scriptEnv.Get<int>("answer"), 42);
  EXPECT_FALSE(env.Globals().Has("answer"));
}

// Only entries whose key and value are both strings are visited; a number is not turned into a string
// (which would break the walk), and the stack is as it was afterwards.
TEST(LuaEnvTest, ATableWalksItsStringEntriesOnly) {
  LuaEnv env;
  // The doubled backslash leaves the \0 escape for Lua to read, giving a three-byte key. The
  // expected map needs the explicit length 3, since a plain C string would end at "c".
  env.Run("walked = {a = '1', b = '2', [3] = 'three', n = 4, t = {}, ['c\\0d'] = 'e'}", "t");
  auto table = env.Globals().Get<script::Table>("walked");
  const int top = lua_gettop(env.State());
  std::map<std::string, std::string> seen;
  table.ForEachString([&](std::string_view key, std::string_view value) { seen.emplace(key, value); });
  EXPECT_EQ(seen,
            (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}, {std::string("c\0d", 3), "e"}}));
  EXPECT_EQ(lua_gettop(env.State()), top);
  EXPECT_EQ(table.Get<int>("n"), 4);  // still a number
}

TEST(LuaEnvTest, PrintWritesAnInformationLine) {
  LuaEnv env;
  engine::LogCapture capture;
  env.Run("print('a', 1, nil, true)", "p");
  EXPECT_EQ(capture.Texts(LogLevel::Info), std::vector<std::string>{"a\t1\tnil\ttrue"});
}

TEST(LuaEnvTest, LoaderServesRequireBeforeTheFileSystem) {
  LuaEnv env;
  std::vector<std::string> asked;
  env.AddLoader([&](const std::string& name) -> std::optional<LuaEnv::Module> {
    asked.push_back(name);
    if (name == "util.math")
      return LuaEnv::Module{"util.math.lua.txt", "return { twice = function(x) return 2 * x end }"};
    if (name == "broken") return LuaEnv::Module{"broken.lua.txt", "return {"};
    return std::nullopt;
  });
  EXPECT_EQ(env.Evaluate<int>("return require('util.math').twice(21)"), 42);
  // require keeps the first result in package.loaded, so the loader is not asked again and the
  // list of asked names still has one entry.
  EXPECT_EQ(env.Evaluate<int>("return require('util.math').twice(1)"), 2);  // loaded once
  EXPECT_EQ(asked, std::vector<std::string>{"util.math"});

  try {
    env.Run("require('missing')", "r");
    FAIL();
  } catch (const LuaError& error) {
    EXPECT_NE(error.Message().find("module 'missing' not found"), std::string::npos) << error.Message();
    EXPECT_NE(error.Message().find("no cached script for module 'missing'"), std::string::npos);
  }
  try {
    // The loader does find this module, but its source has an unclosed table, so the failure comes
    // from compiling it and is reported differently from a missing module.
    env.Run("require('broken')", "r");
    FAIL();
  } catch (const LuaError& error) {
    EXPECT_NE(error.Message().find("error loading module 'broken'"), std::string::npos) << error.Message();
  }
}

TEST(LuaEnvTest, HandlesOutliveTheirEnvironmentHarmlessly) {
  script::Table table;
  script::Function<int()> function;
  {
    LuaEnv env;
    table = env.NewTable();
    table.Set("x", 1);
    function = script::Function<int()>(env.Load("return 5", "f"));
    EXPECT_EQ(function(), 5);
  }
  // The environment was destroyed at the end of the block while both handles live on. They must
  // notice this and throw script::Error instead of using a closed Lua state.
  EXPECT_FALSE(table.Valid());
  EXPECT_FALSE(function.Valid());
  EXPECT_THROW(function(), script::Error);
  EXPECT_THROW(table.Get<int>("x"), script::Error);
}

TEST(LuaEnvTest, DroppedHandlesReleaseTheirRegistryEntries) {
  LuaEnv env;
  lua_State* L = env.State();
  // Released references stay in the registry as links of its free list (integers): count the tables.
  auto registrySize = [&] {
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    int count = 0;
    lua_pushnil(L);
    // lua_next pops the key and pushes the next key and value. Popping only the value leaves the
    // key for the next round, and at the end nothing but the registry copy remains to be popped.
    while (lua_next(L, -2)) {
      if (lua_istable(L, -1)) ++count;
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return count;
  };
  int before = registrySize();
  {
    std::vector<script::Table> tables;
    for (int i = 0; i < 100; ++i)
      tables.push_back(env.NewTable());
    std::vector<script::Table> copies = tables;
    // A copied handle holds a registry entry of its own even though it refers to the same table:
    // 100 handles plus 100 copies make 200. Both vectors end with the block, which must bring the
    // count back to its start.
    EXPECT_GE(registrySize(), before + 200);
  }
  EXPECT_EQ(registrySize(), before);
  EXPECT_EQ(lua_gettop(L), 1);  // the message handler kept for calls from C++
}

TEST(LuaEnvTest, TickCountsAndCollects) {
  LuaEnv env;
  env.Run("garbage = {} for i = 1, 1000 do garbage[i] = {} end garbage = nil", "g");
  // Taken after the 1000 tables became unreachable but before any tick; LUA_GCCOUNT reports the
  // heap in kilobytes.
  int before = lua_gc(env.State(), LUA_GCCOUNT, 0);
  for (int i = 0; i < 200; ++i)
    env.Tick();
  EXPECT_EQ(env.TickCount(), 200u);
  EXPECT_LE(lua_gc(env.State(), LUA_GCCOUNT, 0), before);
}

}  // namespace

TEST(LuaEnvTest, CallsFromTheBaseAndFromInsideScriptsLeaveTheStackAsFound) {
  LuaEnv env;
  lua_State* L = env.State();
  env.Run("count = 0 function bump() count = count + 1 end function fail() error('no') end", "f");
  auto bump = env.Globals().Get<script::Function<void()>>("bump");
  auto fail = env.Globals().Get<script::Function<void()>>("fail");
  bump();
  try {
    fail();
    ADD_FAILURE() << "no error";
  } catch (const LuaError& error) {
    EXPECT_EQ(error.Message(), "f:1: no");
    EXPECT_NE(error.Traceback().find("in function 'fail'"), std::string::npos) << error.Traceback();
  }
  EXPECT_EQ(lua_gettop(L), 1);
  // From inside a script the base's message handler is not at hand: the same handles take the guarded
  // way, with their own handler.
  std::string inner;
  // The error from fail is caught inside the native function, so it never reaches the calling
  // script and the Run below ends normally. bump has then run twice, once from C++ and once from
  // here.
  env.Globals().Set("fromNative", std::function<void()>([&] {
                      bump();
                      try {
                        fail();
                      } catch (const LuaError& error) {
                        inner = error.Message() + " | " + error.Traceback();
                      }
                    }));
  env.Run("fromNative()", "n");
  EXPECT_EQ(env.Evaluate<int>("return count"), 2);
  EXPECT_EQ(inner.substr(0, inner.find(" | ")), "f:1: no");
  EXPECT_NE(inner.find("in function 'fail'"), std::string::npos) << inner;
  EXPECT_EQ(lua_gettop(L), 1);
}

// Ticks of several component classes in one engine frame share that frame's collection step.
TEST(LuaEnvTest, TicksInOneFrameShareTheCollectionStep) {
  LuaEnv env;
  lua_State* L = env.State();
  // Weak values do not keep their objects alive, so weak[1] turns nil once the table stored there
  // is collected. That makes it a probe for whether a tick really collected.
  env.Run("weak = setmetatable({}, {__mode = 'v'})", "w");
  auto collected = [&] { return env.Evaluate<bool>("return weak[1] == nil"); };
  // A full collection first clears what setup left behind, so the following step has little
  // besides the probe to deal with.
  lua_gc(L, LUA_GCCOLLECT);
  env.Run("weak[1] = {}", "g");  // garbage a collection step of this small heap finds
  env.TickInFrame(7);
  EXPECT_TRUE(collected());
  env.Run("weak[1] = {}", "g");
  // Frame 7 has already had its step, so this tick leaves the new table alone, and it goes only
  // with frame 8. The tick is still counted: 7, 7 and 8 make three.
  env.TickInFrame(7);
  EXPECT_FALSE(collected());
  env.TickInFrame(8);
  EXPECT_TRUE(collected());
  EXPECT_EQ(env.TickCount(), 3u);
}
