// Frame routines: every wait kind, nesting, errors, and stopping with their component.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/engine.h"
#include "engine/log.h"
#include "tests/engine/probe.h"

namespace enginetest {
namespace {

using engine::Engine;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::NextFrame;
using engine::Routine;
using engine::Seconds;
using engine::Until;
using testing::ElementsAre;

// An empty component whose only job is to own the routines under test.
class Host : public engine::Component {
  ENGINE_COMPONENT(Host)
};

// Counts how many of its instances are alive, to prove a stopped routine's locals are destroyed.
struct Witness {
  // Holds a reference to the test's counter, so that counter must outlive every routine that has a
  // Witness among its locals.
  explicit Witness(int& alive) : alive_(alive) { ++alive_; }
  ~Witness() { --alive_; }
  int& alive_;
};

// Member order matters here: objects can be created only once the engine exists, and in
// destruction the engine goes before the vectors that routines and probes write to.
class RoutineTest : public testing::Test {
 public:
  RoutineTest() : object(GameObject::Create("host")), host(object->AddComponent<Host>()) {}

  // Writes "<tag> <frame>" at each resumption point.
  Routine Marks(std::string tag, int waits) {
    // Makes one mark per wait plus a final one: with 2 waits started on frame 0 the marks read "r
    // 0", "r 1", "r end 2". The tag is taken by value so that it lives in the routine's frame; a
    // reference to the caller's temporary would dangle after the first wait.
    for (int i = 0; i < waits; ++i) {
      Mark(tag);
      co_await NextFrame{};
    }
    Mark(tag + " end");
  }
  void Mark(const std::string& tag) { marks.push_back(tag + " " + std::to_string(engine.FrameCount())); }

  std::vector<std::string> marks;
  Journal journal;  // both outlive the engine, whose shutdown may still write to them
  Engine engine;
  GameObject* object;
  Host* host;
};

TEST_F(RoutineTest, StartRunsToFirstWaitThenOneStepPerFrame) {
  host->StartRoutine(Marks("r", 2));
  // No Step has run yet: StartRoutine itself carries the routine to its first wait.
  EXPECT_THAT(marks, ElementsAre("r 0"));
  engine.Step();
  engine.Step();
  // One step more than the routine needs, to show that a finished one leaves no further marks.
  engine.Step();
  EXPECT_THAT(marks, ElementsAre("r 0", "r 1", "r end 2"));
  EXPECT_EQ(host->RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, RoutineStartedInUpdateWaitsUntilTheNextFrame) {
  // Routines resume after Update within the same frame, so one started from Update could be
  // resumed at once. The test shows that it is left alone until frame 2.
  object->AddComponent<Probe>(journal, "p")->react = [&](Probe&, std::string_view hook) {
    if (hook == "Update" && engine.FrameCount() == 1) host->StartRoutine(Marks("r", 1));
  };
  engine.Step();
  EXPECT_THAT(marks, ElementsAre("r 1"));
  engine.Step();
  EXPECT_THAT(marks, ElementsAre("r 1", "r end 2"));
}

TEST_F(RoutineTest, RoutinesResumeAfterUpdateAndBeforeLateUpdate) {
  object->AddComponent<Probe>(journal, "p");
  // The lambda captures nothing and gets the journal as an argument. The lambda object dies at the
  // end of this statement while the routine lives on, so captures would dangle, but parameters are
  // kept in the routine's frame. The other routine lambdas here follow the same rule.
  host->StartRoutine([](Journal& j) -> Routine {
    co_await NextFrame{};
    j.Add("routine");
  }(journal));
  // Throws away what the probe wrote while it was added, so that the list below holds one frame
  // only.
  journal.Take();
  // A frame of exactly one fixed step makes FixedUpdate run once.
  engine.Step(Engine::kFixedStep);
  EXPECT_THAT(journal.Take(), ElementsAre("p.Start", "p.FixedUpdate", "p.Update", "routine", "p.LateUpdate"));
}

struct SecondsCase {
  double frameDelta;
  double wait;
  std::uint64_t resumedOnFrame;
};

TEST_F(RoutineTest, SecondsCountGameTimeFromTheWait) {
  const SecondsCase cases[] = {
      {0.1, 0.5, 5},   // sums of 0.1 must still reach 0.5
      {0.25, 0.5, 2},  // exactly on a frame
      {0.3, 0.5, 2},   // first frame past the time
      {0.1, 0.0, 1},   // zero still waits a frame
      {1.0, 0.25, 1},  // a long frame covers it at once
  };
  for (const auto& c : cases) {
    // Each case gets an engine of its own, so that its frame count and clock start at zero.
    // Objects created from here on belong to it, not to the fixture's engine.
    Engine local;
    GameObject* o = GameObject::Create("o");
    std::uint64_t resumed = 0;
    o->AddComponent<Host>()->StartRoutine([](double wait, std::uint64_t& out) -> Routine {
      co_await Seconds{wait};
      out = Engine::Current().FrameCount();
    }(c.wait, resumed));
    // Zero can stand for "not resumed yet" because the earliest possible resumption is on frame 1.
    // The limit of 10 keeps a routine that never wakes from hanging the test.
    for (int i = 0; i < 10 && resumed == 0; ++i)
      local.Step(c.frameDelta);
    EXPECT_EQ(resumed, c.resumedOnFrame) << "delta " << c.frameDelta << " wait " << c.wait;
  }
}

TEST_F(RoutineTest, SecondsStartMidGameCountFromThatTime) {
  // Puts the clock at 1 s before the wait begins. The wait of 0.05 is then due at 1.05, two steps
  // of 0.025 later and so on frame 3; counted from zero it would already be over on the next
  // frame.
  engine.Step(1.0);
  std::uint64_t resumed = 0;
  host->StartRoutine([](std::uint64_t& out) -> Routine {
    co_await Seconds{0.05};
    out = Engine::Current().FrameCount();
  }(resumed));
  engine.Step(0.025);
  EXPECT_EQ(resumed, 0u);
  engine.Step(0.025);
  EXPECT_EQ(resumed, 3u);
}

TEST_F(RoutineTest, UntilIsCheckedOncePerFrameFromTheNextFrame) {
  int checks = 0;
  bool open = true;
  bool passed = false;
  host->StartRoutine([](int& checks, bool& open, bool& passed) -> Routine {
    // Capturing by reference is fine here, since the condition lives in the routine's frame and
    // refers to things that outlast the wait.
    co_await Until{[&] {
      ++checks;
      return open && checks >= 3;
    }};
    passed = true;
  }(checks, open, passed));
  // Starting the routine does not try the condition, even though it only reaches the wait. Three
  // steps then make exactly three checks, and the third one passes.
  EXPECT_EQ(checks, 0);
  engine.Step();
  engine.Step();
  EXPECT_FALSE(passed);
  engine.Step();
  EXPECT_TRUE(passed);
  EXPECT_EQ(checks, 3);
}

// The log is held by reference across waits and must outlive the routine. When asked to fail it
// throws only after its waits, so the exception comes out of a later step and not out of the
// start.
Routine Child(std::vector<std::string>& log, int frames, bool fail) {
  log.push_back("child begins");
  for (int i = 0; i < frames; ++i)
    co_await NextFrame{};
  if (fail) throw std::runtime_error("child failed");
  log.push_back("child ends");
}

Routine Grandparent(std::vector<std::string>& log) {
  log.push_back("grandparent begins");
  // The middle level is a temporary lambda. It lasts until the whole co_await is over, so it is
  // still there when the child finishes.
  co_await [](std::vector<std::string>& log) -> Routine {
    log.push_back("parent begins");
    co_await Child(log, 2, false);
    log.push_back("parent ends");
  }(log);
  log.push_back("grandparent ends " + std::to_string(Engine::Current().FrameCount()));
}

TEST_F(RoutineTest, NestedRoutinesRunInsideTheirParentsStep) {
  std::vector<std::string> log;
  host->StartRoutine(Grandparent(log));
  EXPECT_THAT(log, ElementsAre("grandparent begins", "parent begins", "child begins"));
  engine.Step();
  // Only the innermost routine is resumed, and it has a second wait to go, so nothing is logged in
  // this step.
  EXPECT_EQ(log.size(), 3u);
  engine.Step();  // the child ends, and both parents go on in the same step
  EXPECT_THAT(log, ElementsAre("grandparent begins", "parent begins", "child begins", "child ends",
                               "parent ends", "grandparent ends 2"));
  EXPECT_EQ(host->RunningRoutineCount(), 0u);
}

// A child that never waits does not cost its parent a frame: both children run inside the
// StartRoutine call.
TEST_F(RoutineTest, NestedRoutineWithoutWaitsFinishesAtOnce) {
  std::vector<std::string> log;
  host->StartRoutine([](std::vector<std::string>& log) -> Routine {
    co_await Child(log, 0, false);
    co_await Child(log, 0, false);
    log.push_back("done");
  }(log));
  EXPECT_THAT(log, ElementsAre("child begins", "child ends", "child begins", "child ends", "done"));
}

TEST_F(RoutineTest, ChildExceptionReachesTheParent) {
  LogCapture capture;
  std::vector<std::string> log;
  host->StartRoutine([](std::vector<std::string>& log) -> Routine {
    try {
      co_await Child(log, 1, true);
    } catch (const std::exception& e) {
      log.push_back(std::string("caught ") + e.what());
    }
    co_await NextFrame{};
    co_await Child(log, 1, true);  // not caught: ends the routine with an error line
    log.push_back("never");
  }(log));
  // Step 1 throws and is caught, step 2 starts the second child, step 3 throws uncaught and ends
  // the routine. The fourth would reveal a routine that was still running.
  for (int i = 0; i < 4; ++i)
    engine.Step();
  EXPECT_THAT(log, ElementsAre("child begins", "caught child failed", "child begins"));
  EXPECT_EQ(capture.Texts(LogLevel::Error), std::vector<std::string>{"child failed"});
  EXPECT_EQ(host->RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, ExceptionAtStartIsLoggedAndEndsOnlyThatRoutine) {
  LogCapture capture;
  host->StartRoutine([]() -> Routine {
    throw std::runtime_error("broken at once");
    // Never reached, but it is what makes the lambda a coroutine. Without it the throw would
    // happen in the call itself, before StartRoutine had a routine to run.
    co_return;
  }());
  host->StartRoutine(Marks("other", 1));
  engine.Step();
  EXPECT_EQ(capture.Texts(LogLevel::Error), std::vector<std::string>{"broken at once"});
  EXPECT_THAT(marks, ElementsAre("other 0", "other end 1"));
}

TEST_F(RoutineTest, ThrowingUntilConditionEndsTheRoutine) {
  LogCapture capture;
  int alive = 0;
  host->StartRoutine([](int& alive) -> Routine {
    Witness w(alive);
    // The condition is called by the engine's step, not by the routine's body, and its exception
    // must still end the routine and destroy its locals.
    co_await Until{[]() -> bool { throw std::runtime_error("bad condition"); }};
  }(alive));
  EXPECT_EQ(alive, 1);
  engine.Step();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(capture.Texts(LogLevel::Error), std::vector<std::string>{"bad condition"});
}

// Counts every resumption, including the run up to the first wait, and can end only by being
// stopped.
Routine Forever(int& alive, int& steps) {
  Witness w(alive);
  for (;;) {
    ++steps;
    co_await NextFrame{};
  }
}

TEST_F(RoutineTest, StoppedWithTheirComponentOrObjectDeactivation) {
  int alive = 0, steps = 0;
  host->StartRoutine(Forever(alive, steps));
  engine.Step();
  // Deactivation destroys the routine immediately, with no Step needed. By now steps is 2, one
  // from the start and one from the frame.
  object->SetActive(false);
  EXPECT_EQ(alive, 0);
  object->SetActive(true);  // reactivation does not bring it back
  engine.Step();
  EXPECT_EQ(steps, 2);

  host->StartRoutine(Forever(alive, steps));
  engine::Destroy(host);
  EXPECT_EQ(alive, 1);  // destruction waits for the frame's end
  engine.Step();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(steps, 3);  // a component marked for destruction is not resumed
}

TEST_F(RoutineTest, NestedFramesAreDestroyedWithTheirRoutine) {
  int alive = 0, steps = 0;
  host->StartRoutine([](int& alive, int& steps) -> Routine {
    Witness outer(alive);
    co_await Forever(alive, steps);
  }(alive, steps));
  // One witness in the outer routine and one in the nested one. Stopping the outer must destroy
  // both frames.
  EXPECT_EQ(alive, 2);
  host->StopAllRoutines();
  EXPECT_EQ(alive, 0);
}

TEST_F(RoutineTest, StopByIdLeavesTheOthers) {
  int alive = 0, steps = 0;
  auto first = host->StartRoutine(Forever(alive, steps));
  auto second = host->StartRoutine(Marks("second", 2));
  EXPECT_NE(first, second);
  host->StopRoutine(first);
  EXPECT_EQ(alive, 0);
  engine.Step();
  engine.Step();
  EXPECT_THAT(marks, ElementsAre("second 0", "second 1", "second end 2"));
}

TEST_F(RoutineTest, RoutineStoppingItselfRunsToItsNextWait) {
  int alive = 0;
  std::vector<std::string> log;
  host->StartRoutine([](Host* host, int& alive, std::vector<std::string>& log) -> Routine {
    Witness w(alive);
    co_await NextFrame{};
    // The routine is running at this moment, so its frame cannot be destroyed under it. It goes on
    // to its next co_await and is removed there, within the same step.
    host->StopAllRoutines();
    log.push_back("after stop");
    co_await NextFrame{};
    log.push_back("never");
  }(host, alive, log));
  engine.Step();
  EXPECT_EQ(alive, 0);
  engine.Step();
  EXPECT_THAT(log, ElementsAre("after stop"));
}

TEST_F(RoutineTest, RoutineDestroyingItsComponentEndsAtFrameEnd) {
  int alive = 0;
  host->StartRoutine([](Host* host, int& alive) -> Routine {
    Witness w(alive);
    co_await NextFrame{};
    Engine::Current().DestroyAll();  // inside a step: deferred to the frame's end
    co_await NextFrame{};
  }(host, alive));
  engine.Step();
  EXPECT_EQ(alive, 0);
  EXPECT_TRUE(engine.Roots().empty());
}

TEST_F(RoutineTest, RoutinesGoOnWhileTheComponentIsDisabled) {
  host->StartRoutine(Marks("r", 1));
  // Unlike deactivating the object, disabling the component does not stop its routines.
  host->SetEnabled(false);
  engine.Step();
  EXPECT_THAT(marks, ElementsAre("r 0", "r end 1"));
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
  LogCapture capture;
  object->SetActive(false);
  int alive = 0, steps = 0;
  // Calling Forever only creates the routine; its body has not begun. A refused start therefore
  // leaves steps at 0 and gives back an id that tests false.
  auto id = host->StartRoutine(Forever(alive, steps));
  EXPECT_FALSE(id);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(
      capture.Texts(LogLevel::Error),
      std::vector<std::string>{"Routine couldn't be started because the game object 'host' is inactive"});
}

TEST_F(RoutineTest, RoutineStartedByARoutineStepsOnlyFromTheNextFrame) {
  host->StartRoutine([](RoutineTest* t) -> Routine {
    co_await NextFrame{};
    // The inner routine runs to its first wait at once, marking frame 1, but the pass now resuming
    // routines must not pick it up as well.
    t->host->StartRoutine(t->Marks("inner", 1));
  }(this));
  engine.Step();
  EXPECT_THAT(marks, ElementsAre("inner 1"));
  engine.Step();
  EXPECT_THAT(marks, ElementsAre("inner 1", "inner end 2"));
}

}  // namespace
}  // namespace enginetest
