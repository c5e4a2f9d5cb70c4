// End to end on loopback, driven by scripts: the demo's network and protocol scripts, a main script that
// logs in through NetTool, and the substitute login and game servers.

#include <gtest/gtest.h>

#include <asio/error.hpp>

#include "net/net_manager.h"
#include "script_fixture.h"

namespace {

using namespace std::chrono_literals;
using nettest::ScriptFlowTest;
using Lines = std::vector<std::string>;

// Subscribes to the demo protocol's Echo replies, error replies, the chat notice push and disconnects,
// then logs in. On authentication it sends the requests given in `onAuth`.
std::string MainScript(const std::string& onAuth,
                       const std::string& onValidate = "NetTool.DoAuth('dev1', 'hero')") {
  // Both arguments are pasted into the script as Lua source, so each must be complete statements.
  // onValidate runs before SetGameAuthSuccess(true) and onAuth after it, which decides whether a
  // SendRequest in them goes out.
  return R"(
function awake()
  Network.On(9, 5, function(msgType, content) note('recv', msgType, content) end)
  Network.On(9, 7, function(msgType, content) note('big', #content) end)
  Network.On(3, 101, function(msgType, content) note('push', msgType, content) end)
  Network.OnError(function(msgType, moduleID, msgID) note('error', msgType, moduleID, msgID) end)
  Network.OnDisconnect(function(text) note('disconnect', text) end)
  NetTool.ConnectToAccountServer()
end
function gameEvent(id, object, text)
  if id == 15005 then
    note('validate')
    )" + onValidate +
         R"(
  elseif id == 15007 then
    note('auth', text)
    NetTool.SetGameAuthSuccess(true)
    )" + onAuth +
         R"(
  end
end
)";
}

TEST_F(ScriptFlowTest, LoginAuthenticationRequestsErrorRepliesAndPushes) {
  StartServers();
  // Message 6 is what the script calls 'Fail'. The code 7 never shows in the journal, because the
  // OnError handler notes only the type and the two IDs.
  game_.SetErrorReply(9, 6, 7);
  BuildScene(
      MainScript("NetTool.SendRequest('Echo', 'Ping', 'hello') NetTool.SendRequest('Echo', 'Fail', 'x')"));
  ASSERT_TRUE(WaitForJournal(4)) << ::testing::PrintToString(Journal());
  EXPECT_EQ(Journal(), (Lines{"validate", "auth ok:hero", "recv 2 hello", "error 2 9 6"}));
  EXPECT_TRUE(game_.Log().Contains("game: auth accepted: user dev1 subid 10001 index 1 player hero"));
  EXPECT_TRUE(game_.Log().Contains("game: request module 9 message 5, 5 bytes"));
  EXPECT_EQ(net::NetManager::Instance()->GetServerStatus(), net::ServerStatus::Normal);

  // Module 3 and message 101 match the script's third Network.On. Nothing was requested, so the
  // fifth journal line can only come from the push.
  game_.Push(3, 101, {'n', 'e', 'w', 's'});
  ASSERT_TRUE(WaitForJournal(5));
  EXPECT_EQ(Journal().back(), "push 3 news");
}

TEST_F(ScriptFlowTest, ARequestBeforeTheAuthenticationSucceededIsDropped) {
  StartServers();
  // 'early' is sent on event 15005, while the script calls SetGameAuthSuccess(true) only on 15007.
  // DoAuth still follows, so the login completes with two journal lines.
  BuildScene(MainScript("", "NetTool.SendRequest('Echo', 'Ping', 'early') NetTool.DoAuth('dev1', 'hero')"));
  ASSERT_TRUE(WaitForJournal(2));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "Echo Ping false!!"));
  // 'early' is 5 bytes long, so this is the very line the server would have logged for it.
  EXPECT_FALSE(game_.Log().Contains("game: request module 9 message 5, 5 bytes"));
}

TEST_F(ScriptFlowTest, TwoAuthenticationsInOneProcessUseTheIndicesOneAndTwo) {
  StartServers();
  // The first authentication logs in again; the second one ends there.
  BuildScene(MainScript("if not second then second = true NetTool.ConnectToAccountServer() end"));
  ASSERT_TRUE(WaitForJournal(4));
  EXPECT_EQ(Journal(), (Lines{"validate", "auth ok:hero", "validate", "auth ok:hero"}));
  // The registry is created anew for each test, so the subids start at 10001 whatever ran before.
  EXPECT_TRUE(game_.Log().Contains("game: auth accepted: user dev1 subid 10001 index 1 player hero"));
  EXPECT_TRUE(game_.Log().Contains("game: auth accepted: user dev1 subid 10002 index 2 player hero"));
}

// The frame's 16-bit length counts the 10 header bytes after itself plus the body, so the largest
// body is 65535 - 10 = 65525 bytes. The oversized request goes first, so the reply to the second
// one also shows that a drop leaves the connection usable.
TEST_F(ScriptFlowTest, TheLargestRequestBodyGoesOutAndALargerOneIsDropped) {
  StartServers();
  BuildScene(
      MainScript("NetTool.SendRequest('Echo', 'Big', string.rep('x', 65526)) "
                 "NetTool.SendRequest('Echo', 'Big', string.rep('x', 65525))"));
  ASSERT_TRUE(WaitForJournal(3));
  EXPECT_EQ(Journal().back(), "big 65525");
  EXPECT_TRUE(
      log_.Contains(engine::LogLevel::Error, "request body too long: 65526 bytes, request Echo Big dropped"));
  EXPECT_EQ(game_.Log().Count("game: request module 9 message 7, 65525 bytes"), 1u);
}

TEST_F(ScriptFlowTest, TheServerClosingTheConnectionGivesExactlyOneDataError) {
  StartServers();
  // "ok:hero" is 9 bytes with its length; the echo reply is cut after 3 bytes of its header.
  game_.GetFaults().closeAfterBytes = 12;
  BuildScene(MainScript("NetTool.SendRequest('Echo', 'Ping', 'hello')"));
  ASSERT_TRUE(WaitForJournal(3));
  // The wait returns as soon as the third line is there. These extra frames give a second
  // disconnect report the chance to appear before the exact comparison.
  for (int i = 0; i < 20; ++i)
    engine_->Step();
  EXPECT_EQ(Journal(), (Lines{"validate", "auth ok:hero", "disconnect data is error!"}));
}

TEST_F(ScriptFlowTest, AWrongDigestIsRefusedAndTheScriptHearsOfItOnce) {
  // The wire format ends a line with a single line feed; the added carriage return makes the login
  // fail at the digest. Event 15005 is never raised, so the journal has no "validate".
  StartServers({.lineEnd = "\r\n"});
  BuildScene(MainScript(""));
  ASSERT_TRUE(WaitForJournal(1));
  for (int i = 0; i < 20; ++i)
    engine_->Step();
  EXPECT_EQ(Journal(), (Lines{"disconnect data is error!"}));
  // The script sees the same text as for a cut game connection; only the server's log tells that
  // the digest was the cause.
  EXPECT_TRUE(login_->Log().Contains("login: digest refused"));
}

TEST_F(ScriptFlowTest, AnUnresolvableHostNameReachesTheScriptWithTheResolversMessage) {
  StartServers();
  // This is a copy, so the ports and the game host set by StartServers stay as they are. It has to
  // be stored before BuildScene, whose awake already connects.
  auto url = *framework::Session::Instance().CurGameUrl();
  url.AccountHost = "no such host.invalid";
  framework::Session::Instance().SetCurGameUrl(url);
  BuildScene(MainScript(""));
  // A name with blanks is refused by the resolver itself, without asking a name server.
  ASSERT_TRUE(WaitForJournal(1));
  // The expected text is taken from asio at run time because the wording depends on the platform.
  EXPECT_EQ(Journal(),
            (Lines{"disconnect " + asio::error::make_error_code(asio::error::host_not_found).message()}));
}

// The handler notes the content before it raises the error, so a failed delivery still leaves its
// line.
const char* kRecorder = R"(
function awake()
  Network.On(9, 5, function(msgType, content)
    note('got', content)
    if content == 'boom' then error('handler failed') end
  end)
  Network.OnDisconnect(function(text) note('disconnect', text) end)
end
)";

// Hands a message straight to the behaviour without a socket, as type 2 with code 0, under the IDs
// kRecorder listens to. The script sees it in the next engine step.
void Push(net::NetMsgBehaviour& behaviour, const std::string& body) {
  behaviour.PushMsg(2, 9, 5, 0, reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
}

TEST_F(ScriptFlowTest, MessagesOfOneFrameArriveTogetherInOrderWithErrorsInterleaved) {
  BuildScene(kRecorder);
  Push(*netMsg_, "a");
  netMsg_->OnNetworkError("lost");
  Push(*netMsg_, "b");
  engine_->Step();
  EXPECT_EQ(Journal(), (Lines{"got a", "disconnect lost", "got b"}));
}

TEST_F(ScriptFlowTest, AFailingScriptFunctionDoesNotRedeliverWhatWasDelivered) {
  BuildScene(kRecorder);
  Push(*netMsg_, "a");
  Push(*netMsg_, "boom");
  Push(*netMsg_, "c");
  // The error in 'boom' ends the delivery for this frame, so 'c' stays queued.
  engine_->Step();
  EXPECT_EQ(Journal(), (Lines{"got a", "got boom"}));
  // One step would be enough to bring 'c'; the second would expose a repeated 'a' or 'boom'.
  engine_->Step();
  engine_->Step();
  EXPECT_EQ(Journal(), (Lines{"got a", "got boom", "got c"}));
  ASSERT_FALSE(log_.Texts(engine::LogLevel::Error).empty());
  EXPECT_NE(log_.Texts(engine::LogLevel::Error).front().find("handler failed"), std::string::npos);
}

TEST_F(ScriptFlowTest, AProtocolScriptThatFailsIsReportedEveryFrameAndRequestsAreDropped) {
  // The script sets the authentication flag itself, so the request gets past that check and fails
  // on the missing protocol script instead.
  BuildScene("function awake() NetTool.SetGameAuthSuccess(true) NetTool.SendRequest('Echo', 'Ping', 'x') end",
             "this is not Lua (");
  // Taken before any step, so it holds only what building the scene logged.
  const auto errors = log_.Texts(engine::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "no protocol script, request Echo Ping dropped");
  engine_->Step();
  engine_->Step();
  std::size_t reported = 0;
  for (const auto& text : log_.Texts(engine::LogLevel::Error)) {
    // The comparison adds 0 or 1. Matching both ends of the text keeps the dropped request's error
    // out of the count, leaving one report for each of the two steps.
    reported += text.rfind("----------------------外层catch", 0) == 0 && text.size() > 30 &&
                text.ends_with("------------------------------");
  }
  EXPECT_EQ(reported, 2u);
  EXPECT_FALSE(net::ProtocolBehaviour::Instance()->Ready());
}

TEST_F(ScriptFlowTest, TheProtocolScriptNamesTheDemoIDs) {
  BuildScene("");
  auto* protocol = net::ProtocolBehaviour::Instance();
  // No frame has run yet: activating the network object is enough to load the script.
  ASSERT_TRUE(protocol->Ready());
  EXPECT_EQ(protocol->GetModuleID("Echo"), 9);
  EXPECT_EQ(protocol->GetMsgID("Ping"), 5);
  EXPECT_EQ(protocol->GetNoticeID("ChatMessage"), 101);
  EXPECT_THROW(protocol->GetModuleID("Nope"), script::Error);
}

TEST_F(ScriptFlowTest, TheGameServerDirectlyAndTheRoleListThroughTheBus) {
  StartServers();
  BuildScene(R"(
function awake() NetTool.ConnectToGameServer() end
function gameEvent(id, object, text)
  note(id, text)
  if id == 15005 then NetTool.RoleList('dev7') end
end
)");
  ASSERT_TRUE(WaitForJournal(2));
  // The first line ends in a blank because note joins the ID and an empty text with a space. The
  // role list arrives under 15007, the same event as an authentication reply.
  EXPECT_EQ(Journal(), (Lines{"15005 ", "15007 roles:dev7"}));
  EXPECT_TRUE(game_.Log().Contains("game: role list for dev7"));
  // No challenge means the login server was never contacted, although it was running.
  EXPECT_FALSE(login_->Log().Contains("login: challenge sent"));
}

}  // namespace
