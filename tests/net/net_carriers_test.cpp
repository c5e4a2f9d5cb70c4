// The two script carriers of the network layer: they bind their script like the Lua host's carriers but
// call no lifecycle function; NetMsgBehaviour hands messages to its three handlers, ProtocolBehaviour
// keeps a failed set-up and reports it every frame.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "lua/host_fixture.h"
#include "net/net_msg_behaviour.h"
#include "net/protocol_behaviour.h"
#include "net/register.h"

namespace lua::testing {
namespace {

using ::testing::ElementsAre;

const std::string kLifecycle = "function awake() note('awake') end" + kEveryFunctionButAwake;

const std::string kProtocolFailure = "----------------------外层catch";
constexpr const char* kProtocolFailureEnd = "------------------------------";

class NetCarriersTest : public HostTest {
 protected:
  NetCarriersTest() {
    net::RegisterComponents();
    net::NetMsgBehaviour::lastGCTime = 0;
    net::ProtocolBehaviour::lastGCTime = 0;
  }

  static void Push(net::NetMsgBehaviour& behaviour, std::int32_t code, const std::string& body) {
    behaviour.PushMsg(2, 9, 5, code, reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  }
};

TEST_F(NetCarriersTest, NeitherCallsLifecycleFunctionsAndSelfIsTheComponent) {
  Add<net::NetMsgBehaviour>("Net",
                            "note('net self', tostring(self == NetMsgBehaviour.Instance))" + kLifecycle);
  Add<net::ProtocolBehaviour>(
      "Protocol", "note('protocol self', tostring(self == ProtocolBehaviour.Instance))" + kLifecycle);
  StepUntil(1.0);
  engine::Destroy(net::NetMsgBehaviour::Instance()->GetGameObject());
  engine::Destroy(net::ProtocolBehaviour::Instance()->GetGameObject());
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("net self true", "protocol self true"));
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(NetCarriersTest, NetMsgBehaviourHandsEachCodeToItsHandler) {
  auto* net = Add<net::NetMsgBehaviour>("Net", R"(
    function recvMsg(t, m, i, content) note('recv', t, m, i, content) end
    function errorMsg(t, m, i, content) note('error', t, m, i, content) end
    function networkMsg(t, m, i, content) note('network', t, m, i, content) end)");
  Push(*net, 0, "a");
  Push(*net, 7, "b");
  net->OnNetworkError("lost");
  Push(*net, -2, "c");
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("recv 2 9 5 a", "error 2 9 5 b", "network 0 0 0 lost", "error 2 9 5 c"));
}

TEST_F(NetCarriersTest, ProtocolBehaviourKeepsAFailedSetUpAndLogsItEveryFrame) {
  struct Case {
    const char* what;
    bool withScript;
    const char* code;
    std::string message;
  };
  for (const Case& c : {Case{"no script", false, "", "no luaScript to run"},
                        Case{"chunk error", true, "error('broken', 0)", "broken\nstack traceback:\n"}}) {
    capture_.Clear();
    auto* protocol = Add<net::ProtocolBehaviour>("Protocol", c.code, [&](net::ProtocolBehaviour& p) {
      if (!c.withScript) p.luaScript = nullptr;
    });
    // The failure's own text (for a script error with its traceback) between the two markers.
    const std::string expected = protocol->errorMsg;
    EXPECT_THAT(expected, ::testing::StartsWith(kProtocolFailure + c.message)) << c.what;
    EXPECT_THAT(expected, ::testing::EndsWith(kProtocolFailureEnd)) << c.what;
    EXPECT_TRUE(Errors().empty()) << c.what;
    engine_->Step();
    engine_->Step();
    EXPECT_THAT(Errors(), ElementsAre(expected, expected)) << c.what;
    EXPECT_FALSE(protocol->Ready()) << c.what;
    engine::Destroy(protocol->GetGameObject());
    engine_->Step();
  }
}

TEST_F(NetCarriersTest, ProtocolBehaviourAnswersThroughItsNameFunctions) {
  auto* protocol = Add<net::ProtocolBehaviour>("Protocol", R"(
    function getModuleID(name) return #name end
    function getMsgID(name) return #name * 10 end)");
  EXPECT_TRUE(protocol->Ready());
  EXPECT_EQ(protocol->GetModuleID("Echo"), 4);
  EXPECT_EQ(protocol->GetMsgID("Ping"), 40);
  EXPECT_THROW(protocol->GetNoticeID("x"), script::Error);
}

// Entries for a function the script lacks are dropped: the first drop per function is logged at once,
// the later ones are counted and reported at most once a minute and when the component goes.
TEST_F(NetCarriersTest, DropsForWantOfAHandlerAreLoggedOnceAndThenCounted) {
  auto* net =
      Add<net::NetMsgBehaviour>("Net", "function recvMsg(t, m, i, content) note('recv', content) end");
  const auto warnings = [&] { return capture_.Texts(engine::LogLevel::Warning); };
  for (int i = 0; i < 3; ++i)
    Push(*net, 7, "e");
  net->OnNetworkError("lost");
  Push(*net, 0, "a");
  engine_->Step(1.0);
  EXPECT_THAT(Journal(), ElementsAre("recv a"));
  EXPECT_THAT(warnings(),
              ElementsAre("NetMsgBehaviour: the network script has no errorMsg; its entries are dropped "
                          "(counted from here on)",
                          "NetMsgBehaviour: the network script has no networkMsg; its entries are dropped "
                          "(counted from here on)"));
  capture_.Clear();
  Push(*net, 7, "e");
  StepUntil(59.0, 1.0);
  EXPECT_TRUE(warnings().empty());
  StepUntil(61.0, 1.0);  // a minute after the last report (at the start)
  EXPECT_THAT(warnings(),
              ElementsAre("NetMsgBehaviour: 3 more entries dropped for want of errorMsg (4 in all)"));
  capture_.Clear();
  StepUntil(130.0, 1.0);
  EXPECT_TRUE(warnings().empty());  // nothing new to report
  net->OnNetworkError("again");
  Push(*net, 7, "e");
  engine_->Step(1.0);
  engine::Destroy(net->GetGameObject());
  engine_->Step(1.0);
  EXPECT_THAT(warnings(),
              ElementsAre("NetMsgBehaviour: 1 more entries dropped for want of errorMsg (5 in all)",
                          "NetMsgBehaviour: 1 more entries dropped for want of networkMsg (2 in all)"));
}

}  // namespace
}  // namespace lua::testing
