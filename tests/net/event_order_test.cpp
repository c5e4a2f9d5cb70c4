// Network events reach the scripts in the order the socket workers raised them: ValidateSuccess and
// AuthSuccess (sent on the bus) and the frames and connection errors (handed to the network script)
// travel through one queue.

#include <gtest/gtest.h>

#include "framework/events.h"
#include "net/msg_queue.h"
#include "net/net_manager.h"
#include "raw_fixture.h"
#include "script_fixture.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using nettest::RawPeer;
using nettest::RawServer;

const char* kRecorder = R"(
function awake()
  Network.On(3, 101, function(msgType, content) note('push', content) end)
  Network.OnDisconnect(function(text) note('disconnect', text) end)
  NetTool.ConnectToGameServer()
end
function gameEvent(id, object, text)
  if id == 15005 then note('validate') NetTool.DoAuth('dev1', 'hero') end
  if id == 15007 then note('auth', text) end
end
)";

std::string Push(const std::string& body) {
  std::string frame = {0, static_cast<char>(10 + body.size()), 3, 0, 3, 0, 101, 0, 0, 0, 0, 0};
  return frame + body;
}

class EventOrderTest : public nettest::ScriptFlowTest {
 protected:
  static void PointAtGame(std::uint16_t port) { nettest::PointSessionAt(1, port); }
};

TEST_F(EventOrderTest, AnEventRaisedDuringAFrameStaysAheadOfTheErrorRaisedAfterIt) {
  // Raised while a frame runs (here: among the engine's posted actions, before the network component's
  // update), the event and the error must still reach the scripts in that order, in the same frame.
  framework::GameUrl url;
  url.GamePort = "1";
  framework::Session::Instance().SetCurGameUrl(url);
  BuildScene(R"(
function awake() Network.OnDisconnect(function(text) note('disconnect', text) end) end
function gameEvent(id, object, text) if id == 15005 then note('validate') end end
)");
  engine_->Step();
  engine::Engine::Current().Post([] {
    net::NetManager::Instance()->Context()->RaiseLuaEvent(
        framework::MsgId(framework::LuaEvent::ValidateSuccess), "");
    net::ReportNetworkError("lost");
  });
  engine_->Step();
  EXPECT_EQ(Journal(), (Lines{"validate", "disconnect lost"}));
}

TEST_F(EventOrderTest, AuthSuccessComesBeforeThePushesThatFollowItAndTheCloseComesLast) {
  RawServer game([](RawPeer& peer) {
    peer.ReadLine();
    peer.ReadLine();
    peer.Send(std::string{0, 7} + "ok:hero");
    std::this_thread::sleep_for(30ms);  // the reply is read from a chunk of its own
    peer.Send(Push("one") + Push("two") + Push("three"));
  });
  PointAtGame(game.Port());
  BuildScene(kRecorder);
  ASSERT_TRUE(WaitForJournal(6)) << ::testing::PrintToString(Journal());
  EXPECT_EQ(Journal(), (Lines{"validate", "auth ok:hero", "push one", "push two", "push three",
                              "disconnect data is error!"}));
}

TEST_F(EventOrderTest, AConnectionThatClosesAtOnceIsValidatedBeforeItsError) {
  RawServer game([](RawPeer&) {});
  PointAtGame(game.Port());
  // No authentication: a write to the closed connection would add its own "socket closed!".
  BuildScene(R"(
function awake()
  Network.OnDisconnect(function(text) note('disconnect', text) end)
  NetTool.ConnectToGameServer()
end
function gameEvent(id, object, text) if id == 15005 then note('validate') end end
)");
  ASSERT_TRUE(WaitForJournal(2)) << ::testing::PrintToString(Journal());
  EXPECT_EQ(Journal(), (Lines{"validate", "disconnect data is error!"}));
}

TEST_F(EventOrderTest, WithoutANetworkComponentTheEventsStillReachTheBus) {
  RawServer game([](RawPeer& peer) { peer.WaitClosed(500ms); });
  PointAtGame(game.Port());
  engine::GameObject* net = engine::GameObject::Create("Net");
  net->AddComponent<net::Tcp>();
  engine::GameObject* main = engine::GameObject::Create("Main");
  main->SetActive(false);
  main->AddComponent<net::NetTool>()->selfObj = main;
  host_ = main->AddComponent<lua::LuaInterface>();
  host_->luaScript = engine::TextAsset::Create("Main.lua.txt", R"(
function awake() NetTool.ConnectToGameServer() end
function gameEvent(id, object, text) if id == 15005 then note('validate') end end
)");
  main->SetActive(true);
  ASSERT_TRUE(WaitForJournal(1));
  EXPECT_EQ(Journal(), (Lines{"validate"}));
  net::NetManager::Instance()->resetTCPClient();
}

}  // namespace
