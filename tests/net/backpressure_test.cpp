// The received-message queue's bound: a full queue holds the connection's receives back until the main
// thread drains it, so a flooding server is slowed by TCP flow control and nothing is lost.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/frame.h"
#include "net/msg_queue.h"
#include "net/server_status.h"
#include "net_test_util.h"
#include "script_fixture.h"

namespace {

using namespace std::chrono_literals;
using nettest::Bytes;
using nettest::Text;

constexpr std::size_t kOverhead = net::MsgQueue::kEntryOverhead;

TEST(MsgQueueBackpressure, AFullQueueHoldsBackUntilADrainAndStillTakesNetworkErrors) {
  net::MsgQueue queue;
  queue.SetMarks(3 * (100 + kOverhead), 2 * (100 + kOverhead));
  int resumed = 0;
  const auto push = [&](char c) { queue.Push({.content = std::vector<std::uint8_t>(100, c)}); };

  push('a');
  push('b');
  EXPECT_EQ(queue.Bytes(), 2 * (100 + kOverhead));
  EXPECT_FALSE(queue.HoldBack([&] { resumed += 100; }));  // below the mark: nothing kept
  push('c');
  EXPECT_TRUE(queue.HoldBack([&] { ++resumed; }));
  // Nothing is ever refused; a connection error in particular must reach the script.
  queue.OnNetworkError("lost");
  EXPECT_EQ(queue.Size(), 4u);
  EXPECT_EQ(resumed, 0);

  const auto taken = queue.TakeAll();
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[2].content.front(), 'c');
  EXPECT_EQ(Text(taken[3].content), "lost");
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(queue.Bytes(), 0u);
  EXPECT_EQ(queue.PeakBytes(), 3 * (100 + kOverhead) + 4 + kOverhead);
  queue.TakeAll();
  EXPECT_EQ(resumed, 1) << "a resume call runs once";
}

TEST(MsgQueueBackpressure, EntriesPutBackCountAgain) {
  net::MsgQueue queue;
  queue.SetMarks(2 * kOverhead, kOverhead);
  queue.Push({});
  queue.Push({});
  auto taken = queue.TakeAll();
  EXPECT_FALSE(queue.HoldBack([] {}));
  queue.PutBack(std::move(taken));
  EXPECT_EQ(queue.Bytes(), 2 * kOverhead);
  EXPECT_TRUE(queue.HoldBack([] {}));
}

TEST(MsgQueueBackpressure, AQueueThatStopsBeingCurrentLetsItsHeldBackReceivesGo) {
  struct Case {
    const char* name;
    void (*leave)(const std::shared_ptr<net::MsgQueue>& queue);
  };
  const Case cases[] = {
      {"replaced", [](const auto&) { net::MsgQueue::SetCurrent(std::make_shared<net::MsgQueue>()); }},
      {"cleared", [](const auto& queue) { net::MsgQueue::ClearCurrent(queue.get()); }},
  };
  for (const auto& c : cases) {
    auto queue = std::make_shared<net::MsgQueue>();
    net::MsgQueue::SetCurrent(queue);
    queue->SetMarks(0, 0);
    int resumed = 0;
    ASSERT_TRUE(queue->HoldBack([&] { ++resumed; })) << c.name;
    c.leave(queue);
    EXPECT_EQ(resumed, 1) << c.name;
    net::MsgQueue::SetCurrent(nullptr);
  }
}

// A flood of pushes on a real game connection while the engine is not stepped.
class FloodTest : public nettest::ScriptFlowTest {
 protected:
  static constexpr std::size_t kFrames = 600;
  static constexpr std::size_t kBody = 1000;
  static constexpr std::size_t kHigh = 32 << 10;
  static constexpr std::size_t kLow = kHigh / 2;
  // One receive fills at most one buffer; the first frame it completes may have begun in an earlier
  // chunk, so it completes at most this many frames.
  static constexpr std::size_t kFramesPerReceive = net::kMaxPacketSize / (12 + kBody) + 2;

  static std::string Body(std::size_t i) {
    char number[8];
    std::snprintf(number, sizeof number, "%06zu", i);
    return std::string(number) + std::string(kBody - 6, 'x');
  }

  // Logs in and hands every push of module 3, message 101 to `onPush` (a Lua body over msgType and
  // content).
  static std::string MainScript(const std::string& onPush) {
    return R"(
function awake()
  Network.On(3, 101, function(msgType, content) )" +
           onPush + R"( end)
  Network.OnDisconnect(function(text) note('disconnect', text) end)
  NetTool.ConnectToAccountServer()
end
function gameEvent(id, object, text)
  if id == 15005 then NetTool.DoAuth('dev1', 'hero') end
  if id == 15007 then note('auth', text) end
end
)";
  }

  bool WaitForLog(std::string_view text, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!log_.Contains(engine::LogLevel::Info, text) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    return log_.Contains(engine::LogLevel::Info, text);
  }
};

TEST_F(FloodTest, AFloodIsHeldBackThenDeliveredWholeInOrderFollowedByTheClose) {
  StartServers();
  BuildScene(MainScript("note(content:sub(1, 6), #content)"));
  auto queue = netMsg_->Queue();
  queue->SetMarks(kHigh, kLow);
  ASSERT_TRUE(WaitForJournal(1));
  ASSERT_EQ(Journal(), (std::vector<std::string>{"auth ok:hero"}));

  // The server closes once the last push is out ("ok:hero" with its length took 9 bytes), so the close
  // waits in the socket behind every frame.
  game_.GetFaults().closeAfterBytes = 9 + kFrames * (12 + kBody);
  for (std::size_t i = 0; i < kFrames; ++i)
    game_.Push(3, 101, Bytes(Body(i)));

  ASSERT_TRUE(WaitForLog("receive paused: queue full"));
  const std::size_t heldBack = queue->Size();
  std::this_thread::sleep_for(100ms);  // room for a receive that must not happen
  EXPECT_EQ(queue->Size(), heldBack);
  EXPECT_LT(heldBack, kFrames);
  EXPECT_GE(queue->Bytes(), kHigh);
  const std::size_t bound =
      kHigh + kFramesPerReceive * (kBody + kOverhead) + std::string("data is error!").size() + kOverhead;
  EXPECT_LT(queue->Bytes(), bound);

  ASSERT_TRUE(WaitForJournal(1 + kFrames + 1, 5000)) << Journal().size();
  std::vector<std::string> expected{"auth ok:hero"};
  for (std::size_t i = 0; i < kFrames; ++i)
    expected.push_back(Body(i).substr(0, 6) + " " + std::to_string(kBody));
  expected.push_back("disconnect data is error!");
  EXPECT_EQ(Journal(), expected);
  EXPECT_LT(queue->PeakBytes(), bound);

  const std::size_t pauses = log_.Count(engine::LogLevel::Info, "receive paused: queue full");
  EXPECT_GE(pauses, 2u);
  EXPECT_EQ(log_.Count(engine::LogLevel::Info, "receive resumed"), pauses);
}

}  // namespace

namespace {

TEST(MsgQueueBackpressure, EntriesTakenButNotDeliveredStillCount) {
  net::MsgQueue queue;
  queue.SetMarks(3 * kOverhead, 2 * kOverhead);
  for (int i = 0; i < 4; ++i)
    queue.Push({});
  int resumed = 0;
  ASSERT_TRUE(queue.HoldBack([&] { ++resumed; }));
  // A script function that fails on every message: each drain delivers one entry and keeps the rest.
  const auto failOnFirst = [](net::MsgInfo&) { throw std::runtime_error("script failed"); };
  EXPECT_THROW(queue.Drain(failOnFirst), std::runtime_error);
  EXPECT_EQ(queue.Size(), 3u);
  EXPECT_EQ(queue.Bytes(), 3 * kOverhead);
  EXPECT_EQ(resumed, 0) << "still at the high-water mark";
  EXPECT_THROW(queue.Drain(failOnFirst), std::runtime_error);
  EXPECT_EQ(resumed, 0) << "not below the low-water mark";
  EXPECT_THROW(queue.Drain(failOnFirst), std::runtime_error);
  EXPECT_EQ(queue.Bytes(), kOverhead);
  EXPECT_EQ(resumed, 1);
}

TEST(MsgQueueBackpressure, ActionsRunInTheirPlaceAmongTheMessages) {
  net::MsgQueue queue;
  std::vector<std::string> seen;
  queue.Push({.msgID = 1, .content = {}});
  queue.PushAction([&] { seen.push_back("action"); });
  queue.OnNetworkError("lost");
  queue.Drain([&](net::MsgInfo& m) { seen.push_back(m.code == 0 ? "msg" : Text(m.content)); });
  EXPECT_EQ(seen, (std::vector<std::string>{"msg", "action", "lost"}));
  EXPECT_EQ(queue.Bytes(), 0u);
}

TEST_F(FloodTest, AScriptThatFailsOnEveryMessageStillHoldsTheConnectionBack) {
  StartServers();
  BuildScene(MainScript("note(content:sub(1, 6)) error('handler failed')"));
  auto queue = netMsg_->Queue();
  queue->SetMarks(kHigh, kLow);
  ASSERT_TRUE(WaitForJournal(1));
  game_.GetFaults().closeAfterBytes = 9 + kFrames * (12 + kBody);
  for (std::size_t i = 0; i < kFrames; ++i)
    game_.Push(3, 101, Bytes(Body(i)));
  ASSERT_TRUE(WaitForLog("receive paused: queue full"));

  // One message per frame reaches the script; every frame used to let the connection read on.
  ASSERT_TRUE(WaitForJournal(1 + kFrames + 1, 5000)) << Journal().size();
  std::vector<std::string> expected{"auth ok:hero"};
  for (std::size_t i = 0; i < kFrames; ++i)
    expected.push_back(Body(i).substr(0, 6));
  expected.push_back("disconnect data is error!");
  EXPECT_EQ(Journal(), expected);
  const std::size_t bound =
      kHigh + kFramesPerReceive * (kBody + kOverhead) + std::string("data is error!").size() + kOverhead;
  EXPECT_LT(queue->PeakBytes(), bound);
}

}  // namespace
