// Members added to an exposed class from a module above it: they reach environments open already and
// ones made later, and are inherited by derived classes; a second extension and an extension of a
// class nobody exposed change nothing.

#include <gtest/gtest.h>

#include "engine/log.h"
#include "script/script.h"
#include "script/script_test.h"

namespace {

using script::LuaEnv;

struct Walker {
  int steps = 0;
  int Steps() const { return steps; }
};

struct Runner : Walker {};

struct Hidden {};

// The object comes first as a reference, so the plain function can be bound as a method: w:Walk(2)
// passes w as self. It returns the running total, which lets the tests below tell it from a
// replacement.
int Walk(Walker& self, int by) {
  self.steps += by;
  return self.steps;
}

TEST(ExtendTest, AddedMembersReachOpenAndLaterEnvironmentsAndDerivedClasses) {
  LuaEnv before;
  script::Class<Walker>("Walker").Constructor<>().Property("steps", &Walker::Steps);
  script::Class<Runner>("Runner").Base<Walker>().Constructor<>();
  // Walker is exposed by now but without Walk, so the lookup gives nil. This shows that the later
  // success comes from Extend.
  EXPECT_EQ(scripttest::ErrorOf(before, "Walker():Walk(1)"),
            "t:1: attempt to call a nil value (method 'Walk')");

  script::Class<Walker>::Extend()
      .Method("Walk", &Walk)
      .Static("Stride", [] { return 3; })
      .Property("twice", [](const Walker& self) { return self.steps * 2; });
  LuaEnv after;
  for (const LuaEnv* env : {&before, &after}) {
    // Walk(2) brings steps to 2, Stride gives 3, and the second Walk returns 2 + 3 = 5.
    EXPECT_EQ(env->Evaluate<int>("local w = Walker(); w:Walk(2); return w:Walk(Walker.Stride())"), 5);
    // Runner was bound with a constructor alone, so all three names resolve through its base:
    // steps is 4, and twice + steps is 8 + 4 = 12.
    EXPECT_EQ(env->Evaluate<int>("local r = Runner(); r:Walk(4); return r.twice + r.steps"), 12);
  }
}

TEST(ExtendTest, ASecondExtensionKeepsTheFirstMembers) {
  LuaEnv env;
  script::Class<Walker>("Walker").Constructor<>().Property("steps", &Walker::Steps);
  script::Class<Walker>::Extend().Method("Walk", &Walk);
  script::Class<Walker>::Extend()
      .Method("Walk", [](Walker&, int) { return -1; })
      .Method("Rest", [](Walker& self) { self.steps = 0; });
  // 7 + 1 = 8 means the first Walk still runs; the second extension's lambda would have returned
  // -1.
  EXPECT_EQ(env.Evaluate<int>("local w = Walker(); w:Walk(7); return w:Walk(1)"), 8);
  // Only the name already taken is passed over. Rest comes from the same second extension and
  // works, setting steps from 7 back to 0.
  EXPECT_EQ(env.Evaluate<int>("local w = Walker(); w:Walk(7); w:Rest(); return w.steps"), 0);
}

TEST(ExtendTest, AClassNobodyExposedIsRefusedWithAnErrorLine) {
  // Capturing starts before Extend, so that the error line logged for the refused class is caught.
  engine::LogCapture capture;
  script::Class<Hidden>::Extend().Static("Peek", [] { return 1; });
  LuaEnv env;
  EXPECT_EQ(env.Evaluate<bool>("return Hidden == nil"), true);
  ASSERT_EQ(capture.Texts(engine::LogLevel::Error).size(), 1u);
  EXPECT_NE(capture.Texts(engine::LogLevel::Error)[0].find("is not exposed yet"), std::string::npos);
}

}  // namespace
