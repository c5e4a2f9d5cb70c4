// The frame loop: clock, fixed steps, the main-thread queue, frame services and real-time running.

#include "engine/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/log.h"
#include "tests/engine/probe.h"

namespace enginetest {
namespace {

using engine::Engine;
using engine::GameObject;
using testing::ElementsAre;

// Counts the callbacks it gets and keeps the game time each Update saw. The counter goes up before
// onUpdate runs, so a callback that reads updates already finds the current frame included.
class Ticks : public engine::Component {
  ENGINE_COMPONENT(Ticks)

 public:
  void FixedUpdate() override { ++fixed; }
  void Update() override {
    ++updates;
    seenTimes.push_back(Engine::Current().Time());
    // Calling an empty std::function throws, and tests that only count leave it unset.
    if (onUpdate) onUpdate();
  }
  int fixed = 0;
  int updates = 0;
  std::vector<double> seenTimes;
  std::function<void()> onUpdate;
};

// One run of the clock: frames steps of delta seconds each, and the total of fixed steps they must
// give.
struct FixedCase {
  double delta;
  int frames;
  int expectedFixedSteps;
};

TEST(EngineLoop, FixedStepsFollowAccumulatedGameTime) {
  const FixedCase cases[] = {
      {0.02, 50, 50},      // one per frame, with no drift over a second
      {0.025, 4, 5},       // 40 fps: a second one every fourth frame
      {0.01, 3, 1},        // half steps: every second frame
      {0.1, 1, 5},         // a long frame runs several
      {0.0, 5, 0},         // a paused clock runs none
      {1.0 / 60, 60, 50},  // 60 fps for one second
  };
  for (const auto& c : cases) {
    // A new engine for each case, so that no leftover time from the last one adds to the count.
    Engine engine;
    auto* ticks = GameObject::Create("o")->AddComponent<Ticks>();
    for (int i = 0; i < c.frames; ++i)
      engine.Step(c.delta);
    EXPECT_EQ(ticks->fixed, c.expectedFixedSteps) << "delta " << c.delta << " x" << c.frames;
    EXPECT_EQ(ticks->updates, c.frames);
    // Fixed time moves in whole steps only: three frames of 0.01 leave it at one step, with the
    // remainder still waiting.
    EXPECT_DOUBLE_EQ(engine.FixedTime(), c.expectedFixedSteps * Engine::kFixedStep);
  }
}

TEST(EngineLoop, GameTimeIsReadAtFrameStart) {
  Engine engine;
  auto* ticks = GameObject::Create("o")->AddComponent<Ticks>();
  engine.Step(0.5);
  engine.Step(0.25);
  // The clock moves before Update runs, so the first Update sees 0.5 and the second 0.5 + 0.25.
  EXPECT_THAT(ticks->seenTimes, ElementsAre(0.5, 0.75));
  EXPECT_DOUBLE_EQ(engine.DeltaTime(), 0.25);
  EXPECT_EQ(engine.FrameCount(), 2u);
  engine.Step(-1.0);  // a clock never runs backwards
  EXPECT_DOUBLE_EQ(engine.Time(), 0.75);
}

TEST(EngineLoop, PostedActionsRunAtNextFrameStartInPostedOrder) {
  // Declared before the engine so that it outlives the queued actions that refer to it.
  std::vector<std::string> order;
  Engine engine;
  auto* ticks = GameObject::Create("o")->AddComponent<Ticks>();
  ticks->onUpdate = [&] { order.push_back("update"); };
  engine.Post([&] {
    order.push_back("first");
    // Posted while the queue is being run, so it waits for the next frame; otherwise an action
    // that posts itself again would never let the frame go on.
    engine.Post([&] { order.push_back("posted while running"); });
  });
  engine.Post([&] { order.push_back("second"); });
  EXPECT_TRUE(order.empty());
  engine.Step();
  EXPECT_THAT(order, ElementsAre("first", "second", "update"));
  engine.Step();
  EXPECT_THAT(order, ElementsAre("first", "second", "update", "posted while running", "update"));
}

TEST(EngineLoop, WorkerThreadsPostSafely) {
  Engine engine;
  constexpr int kThreads = 4, kPerThread = 200;
  // Only the posted actions touch these lists, and they run inside Step on the main thread, so the
  // lists need no lock.
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&engine, &seen, t] {
      for (int i = 0; i < kPerThread; ++i)
        engine.Post([&seen, t, i] { seen[t].push_back(i); });
    });
  }
  // The main thread keeps stepping while the workers post.
  for (int frame = 0; frame < 50; ++frame)
    engine.Step();
  for (auto& w : workers)
    w.join();
  // With the workers joined nothing more can be posted, so one step runs all that is left in the
  // queue.
  engine.Step();
  for (int t = 0; t < kThreads; ++t) {
    // An ASSERT, because the loop below indexes up to kPerThread.
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i)
      EXPECT_EQ(seen[t][i], i);  // each thread's order is kept
  }
}

TEST(EngineLoop, FrameServicesPollAfterPostedActionsAndBeforeStart) {
  Journal journal;
  Engine engine;
  engine.Post([&] { journal.Add("posted"); });
  auto id = engine.AddFrameService([&] { journal.Add("service"); });
  GameObject::Create("o")->AddComponent<Probe>(journal, "p", false);
  // Drops what adding the Probe recorded, leaving only the frame's own entries to compare.
  journal.Take();
  engine.Step();
  EXPECT_THAT(journal.Take(), ElementsAre("posted", "service", "p.Start"));
  engine.RemoveFrameService(id);
  engine.Step();
  EXPECT_TRUE(journal.Take().empty());
}

TEST(EngineLoop, FrameEndActionsRunOnceAfterDestructionAndOnlyFromTheFramesThread) {
  std::vector<std::string> order;
  Engine engine;
  EXPECT_FALSE(Engine::AtEndOfThisFrame([&] { order.push_back("outside"); }));  // no frame in progress
  auto* ticks = GameObject::Create("o")->AddComponent<Ticks>();
  GameObject* doomed = GameObject::Create("doomed");
  // Starts as true, so that only a refusal on the worker thread can turn it false.
  bool fromWorker = true;
  ticks->onUpdate = [&] {
    // Acts in the first frame only; the second Step then shows that no end action is kept and run
    // again.
    if (ticks->updates > 1) return;
    order.push_back("update");
    engine::Destroy(doomed);
    EXPECT_TRUE(Engine::AtEndOfThisFrame([&] {
      order.push_back(GameObject::Find("doomed") == nullptr ? "end, after destruction" : "end, too early");
      // Asked for while the end actions run, it still belongs to this frame, and comes after
      // "second", which was queued earlier.
      EXPECT_TRUE(Engine::AtEndOfThisFrame([&] { order.push_back("asked at the end"); }));
    }));
    EXPECT_TRUE(Engine::AtEndOfThisFrame([&] { order.push_back("second"); }));
    // Joined inside Update, so the frame is still in progress when the worker asks: the refusal
    // comes from the wrong thread, not from a missing frame.
    std::thread([&] { fromWorker = Engine::AtEndOfThisFrame([] {}); }).join();
  };
  engine.Step();
  EXPECT_FALSE(fromWorker);
  const auto once = ElementsAre("update", "end, after destruction", "second", "asked at the end");
  EXPECT_THAT(order, once);
  engine.Step();
  EXPECT_THAT(order, once);  // each ran once
  EXPECT_FALSE(Engine::AtEndOfThisFrame([] {}));
}

TEST(EngineLoop, FrameServiceMayRemoveItselfAndAddOthers) {
  std::vector<std::string> polls;
  Engine engine;
  Engine::FrameServiceId self = 0;
  // The lambda reads self by reference when it is polled, by which time the id has been assigned.
  self = engine.AddFrameService([&] {
    polls.push_back("once");
    engine.RemoveFrameService(self);
    engine.AddFrameService([&] { polls.push_back("added"); });
  });
  engine.Step();
  engine.Step();
  // A service added during a poll is first polled in the next frame; polled at once, "added" would
  // appear twice after two steps.
  EXPECT_THAT(polls, ElementsAre("once", "added"));
}

TEST(EngineLoop, RunPacesFramesAndStopsOnQuitOrFrameLimit) {
  Engine engine;
  engine.Application().SetTargetFrameRate(200);
  auto* ticks = GameObject::Create("o")->AddComponent<Ticks>();
  EXPECT_EQ(engine.Run(3), 3u);
  EXPECT_EQ(ticks->updates, 3);
  EXPECT_DOUBLE_EQ(ticks->seenTimes.front(), 1.0 / 200);  // the first frame counts one period

  ticks->onUpdate = [&] {
    if (ticks->updates == 5) engine.Quit();
  };
  // The count stands at 3 from the first run, so the fifth update is this run's second frame; the
  // frame that asks to quit is still counted.
  EXPECT_EQ(engine.Run(100), 2u);
  EXPECT_TRUE(engine.QuitRequested());
  EXPECT_GT(engine.RealtimeSinceStartup(), 0.0);
  EXPECT_GE(engine.Time(), ticks->seenTimes.front());
}

TEST(EngineLoop, CurrentIsTheLiveEngine) {
  EXPECT_FALSE(Engine::HasCurrent());
  EXPECT_THROW(Engine::Current(), std::logic_error);
  {
    Engine engine;
    EXPECT_EQ(&Engine::Current(), &engine);
  }
  EXPECT_FALSE(Engine::HasCurrent());
}

TEST(EngineLoop, ApplicationSettingsDefaults) {
  Engine engine;
  EXPECT_EQ(engine.Application().TargetFrameRate(), 40);
  EXPECT_EQ(engine.Application().Platform(), engine::PlatformKind::Android);
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

TEST(Application, PlatformKindNamesRoundTrip) {
  for (auto kind : {engine::PlatformKind::Android, engine::PlatformKind::IPhonePlayer,
                    engine::PlatformKind::WindowsPlayer, engine::PlatformKind::WindowsEditor,
                    engine::PlatformKind::OSXPlayer, engine::PlatformKind::OSXEditor,
                    engine::PlatformKind::LinuxPlayer}) {
    engine::PlatformKind parsed = engine::PlatformKind::LinuxPlayer;
    ASSERT_TRUE(engine::ParsePlatformKind(engine::PlatformKindName(kind), parsed));
    EXPECT_EQ(parsed, kind);
  }
  // Starts as a kind that neither text names, so a failed parse that wrote to its output would
  // show.
  engine::PlatformKind untouched = engine::PlatformKind::OSXEditor;
  EXPECT_FALSE(engine::ParsePlatformKind("android", untouched));  // names are exact
  EXPECT_FALSE(engine::ParsePlatformKind("", untouched));
  EXPECT_EQ(untouched, engine::PlatformKind::OSXEditor);
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

TEST(EngineLoop, FramesDoNotNest) {
  engine::LogCapture log;
  engine::Engine engine;
  int inner = 0;
  engine.Post([&] {
    engine.Step();
    // The outer frame is counted before its posted actions run, so this reads 1; a nested frame
    // that really ran would make it 2.
    inner = static_cast<int>(engine.FrameCount());
  });
  engine.Step();
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(log.Texts(engine::LogLevel::Error),
            std::vector<std::string>{"A frame cannot run inside another frame"});
}

}  // namespace
}  // namespace enginetest
