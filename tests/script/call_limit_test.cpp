// The time limit of a script call and the stop that ends one: a script that never returns is ended with
// an error naming it, also when it catches the error or loops inside a coroutine, and the environment
// goes on; a stop request ends the call in progress at once.

#include "script/call_limit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "script/script.h"
#include "script/script_test.h"

namespace {

using namespace std::chrono_literals;

class CallLimitTest : public ::testing::Test {
 protected:
  CallLimitTest() { script::SetCallTimeLimit(200ms); }
  ~CallLimitTest() override {
    script::SetCallTimeLimit(script::kDefaultCallTimeLimit);
    script::ClearScriptInterrupt();
  }

  std::string ErrorOf(const std::string& code) { return scripttest::ErrorOf(env, code); }

  script::LuaEnv env;
};

TEST_F(CallLimitTest, ACallPastItsLimitEndsWithAnErrorNamingTheScript) {
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"while true do end", "t:1: script call ran past its time limit of 200 ms"},
      {"local n = 0\nwhile true do n = n + 1 end", "t:2: script call ran past its time limit of 200 ms"},
      // Catching the error does not buy more time: the loop's next instruction raises it again.
      {"while true do pcall(function() while true do end end) end",
       "t:1: script call ran past its time limit of 200 ms"},
      // coroutine.wrap adds where the coroutine was called from, as it does to every error it passes on.
      {"coroutine.wrap(function()\nwhile true do end\nend)()",
       "t:1: t:2: script call ran past its time limit of 200 ms"},
      {"local co = coroutine.create(function() while true do end end)\n"
       "while true do coroutine.resume(co) end",
       "t:2: script call ran past its time limit of 200 ms"},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf(c.code), c.message) << c.code;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.code;
    // The next call has the whole limit again.
    EXPECT_EQ(env.Evaluate<int>("local n = 0 for i = 1, 100000 do n = n + 1 end return n"), 100000);
  }
}

TEST_F(CallLimitTest, TheLimitIsASettingInWholeSeconds) {
  script::SetCallTimeLimit(1s);
  EXPECT_EQ(ErrorOf("while true do end"), "t:1: script call ran past its time limit of 1 s");
}

// What SIGINT and SIGTERM ask for: the call in progress ends at its next check, whatever the limit, and
// so does every long call after it; short calls still finish.
TEST_F(CallLimitTest, AStopRequestEndsTheCallInProgress) {
  script::SetCallTimeLimit(1h);
  env.Globals().Set("stop", std::function<void()>([] { script::InterruptScripts(); }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorOf("stop()\nwhile true do end"), "t:2: script call interrupted: the client is stopping");
  EXPECT_EQ(ErrorOf("while true do pcall(function() while true do end end) end"),
            "t:1: script call interrupted: the client is stopping");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(env.Evaluate<int>("return 1 + 1"), 2);
  script::ClearScriptInterrupt();
  EXPECT_EQ(env.Evaluate<int>("local n = 0 for i = 1, 100000 do n = n + 1 end return n"), 100000);
}

}  // namespace
