// The TCP client, the handshake and the game connection over loopback against the substitute servers,
// without the bus or scripts: Lua events are collected from the context's sink and network entries from
// the received-message queue, each with a bounded wait.

#include <gtest/gtest.h>

#include <asio/error.hpp>

#include "devserver/auth_line.h"
#include "devserver/game_server.h"
#include "devserver/login_server.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "framework/events.h"
#include "framework/session.h"
#include "net/frame.h"
#include "net/tcp_client.h"
#include "net_test_util.h"

namespace {

using namespace std::chrono_literals;
using nettest::Bytes;
using nettest::Text;

// Drives a real client context through login server, game server and framed traffic, and checks
// what comes out of it. ConnectLoginServer runs the exchange that gives the session its subid and
// secret, then moves on to the game server and raises ValidateSuccess; DoAuth must come after that
// event, and its first reply raises AuthSuccess. From then on replies, pushes and connection
// errors arrive as queue entries. Tests therefore follow progress through events_ and failures
// through queue_. The session is a process-wide singleton, so its version outlives a test.
const std::uint16_t kValidateSuccess = framework::MsgId(framework::LuaEvent::ValidateSuccess);
const std::uint16_t kAuthSuccess = framework::MsgId(framework::LuaEvent::AuthSuccess);

// GoogleTest builds a fresh fixture for each test, so subids start again at 10001 and the event
// log starts empty. Only the Session singleton carries over, which is why tests that expect exact
// indices set its version first.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game server must be listening before StartLogin, which writes its port into the
    // session's URL.
    ASSERT_TRUE(game_.Start());
    StartLogin({});
    events_.Attach(*context_);
  }
  // Shutdown runs while the servers, the event log and the queue still exist, because members are
  // destroyed only after TearDown.
  void TearDown() override { context_->Shutdown(); }

  // Publishes the new server's port in the session, so a test can call this again with other
  // options and the next ConnectLoginServer reaches the replacement. The fatal assertion leaves
  // only this helper, not its caller.
  void StartLogin(devserver::LoginServer::Options loginOptions) {
    login_ = std::make_unique<devserver::LoginServer>(registry_, loginOptions);
    ASSERT_TRUE(login_->Start());
    framework::GameUrl url;
    url.AccountHost = "127.0.0.1";
    url.AccountPort = std::to_string(login_->Port());
    url.GameHost = "127.0.0.1";
    url.GamePort = std::to_string(game_.Port());
    auto& session = framework::Session::Instance();
    session.SetCurGameUrl(url);
    session.SetGameHost("127.0.0.1");
  }

  // Login, switch to the game server and authenticate; true when AuthSuccess came.
  bool LogIn(const std::string& player = "p1") {
    // Events accumulate over a test, so the waits are relative to the present count. A first call
    // waits for totals 1 and 2, a second one for 3 and 4.
    const std::size_t start = events_.Events().size();
    context_->ConnectLoginServer();
    if (!events_.WaitForCount(start + 1)) return false;
    const std::size_t before = start + 1;
    context_->DoAuth("dev1|" + player);
    return events_.WaitForCount(before + 1) && events_.Events().back().first == kAuthSuccess;
  }

  // Sends one request frame through the context and fails the test if the context does not accept
  // it. A request is only valid once the authentication has succeeded, as the first reply before
  // that is read as the authentication's.
  void Request(std::uint16_t moduleID, std::uint16_t msgID, std::string_view body) {
    ASSERT_TRUE(context_->SendBytes(*net::EncodeFrame(1, moduleID, msgID, 0, Bytes(body))));
  }

  // Shared by both servers: the login server records a subid with its secret here and the game
  // server checks authentication lines against it. It is declared first because game_ is
  // constructed from it.
  std::shared_ptr<devserver::LoginRegistry> registry_ = std::make_shared<devserver::LoginRegistry>();
  std::unique_ptr<devserver::LoginServer> login_;
  devserver::GameServer game_{registry_};
  std::shared_ptr<net::NetContext> context_ = net::NetContext::Create();
  nettest::EventLog events_;
  // TakeAtLeast returns what has been collected since the start or the last Forget, not just new
  // entries. After one error, TakeAtLeast(2, 200ms) with size 1 therefore means that no second
  // entry came within the wait.
  nettest::CurrentQueue queue_;
  engine::LogCapture log_;
};

TEST_F(ConnectionTest, TheHandshakeSwitchesToTheGameServerAndAuthenticates) {
  context_->ConnectLoginServer();
  ASSERT_TRUE(events_.WaitForCount(1));
  EXPECT_EQ(events_.Events()[0], std::make_pair(kValidateSuccess, std::string()));
  EXPECT_EQ(context_->GetServerStatus(), net::ServerStatus::Auth);
  // The server writes its log on its own side of the connection, so this line is waited for and
  // not just looked up.
  EXPECT_TRUE(login_->Log().WaitFor("login: digest accepted, subid 10001", 2s));
  auto& session = framework::Session::Instance();
  EXPECT_EQ(session.Subid(), "10001");
  // Client and server must hold the same secret, since the later authentication digest is made
  // from it.
  EXPECT_EQ(session.Secret(), registry_->SecretOf("10001"));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "is in gate server"));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "reset tcp client"));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "begin connect：" + std::to_string(game_.Port())));

  // DoAuth advances the version by one and sends it as the index, so starting from 0 gives the
  // index 1 expected in the server's log.
  session.SetVersion(0);
  context_->DoAuth("dev1|hero");
  ASSERT_TRUE(events_.WaitForCount(2));
  EXPECT_EQ(events_.Events()[1], std::make_pair(kAuthSuccess, std::string("ok:hero")));
  EXPECT_EQ(context_->GetServerStatus(), net::ServerStatus::Normal);
  EXPECT_TRUE(game_.Log().Contains("game: auth accepted: user dev1 subid 10001 index 1 player hero"));
  // Errors would show up as queue entries, so an empty queue means that switching servers reported
  // none.
  EXPECT_EQ(queue_->Size(), 0u);
}

TEST_F(ConnectionTest, RequestsEchoErrorRepliesCarryTheirCodeAndPushesArrive) {
  ASSERT_TRUE(LogIn());
  // Requests to module 4, message 2 are answered with code 7 and an empty body; other requests are
  // still echoed with code 0.
  game_.SetErrorReply(4, 2, 7);
  Request(3, 1, "ping");
  Request(4, 2, "bad");
  game_.Push(9, 9, Bytes("news"));
  auto entries = queue_.TakeAtLeast(3);
  ASSERT_EQ(entries.size(), 3u);
  // The two replies keep their order; the push may come between or after them.
  std::vector<std::tuple<int, int, int, int, std::string>> got;
  for (auto& e : entries)
    got.emplace_back(e.code, e.msgType, e.moduleID, e.msgID, Text(e.content));
  // Removing the push wherever it landed leaves the two replies to compare in order. A missing
  // push would fail as well, because nothing would be removed from the three entries.
  std::erase(got, std::make_tuple(0, 3, 9, 9, std::string("news")));
  EXPECT_EQ(got, (std::vector<std::tuple<int, int, int, int, std::string>>{{0, 2, 3, 1, "ping"},
                                                                           {7, 2, 4, 2, ""}}));
}

TEST_F(ConnectionTest, ABurstOfRequestsGoesOutWholeAndInOrder) {
  // Requests queued while a write is in flight leave together in the next one.
  ASSERT_TRUE(LogIn());
  // The padding gives neighbouring frames different lengths, so a lost or shifted byte shows in
  // the content. Request 96 carries 96 letters after its number, request 97 none, and request 100
  // is "100rrr".
  constexpr int kRequests = 500;
  for (int i = 0; i < kRequests; ++i)
    Request(1, 1, std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'r'));
  auto entries = queue_.TakeAtLeast(kRequests);
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kRequests));
  for (int i = 0; i < kRequests; ++i)
    EXPECT_EQ(Text(entries[static_cast<std::size_t>(i)].content),
              std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'r'));
}

TEST_F(ConnectionTest, RequestsMadeDuringAFrameLeaveTogetherInOrderWhenItEnds) {
  // Made inside a frame they wait for its end and go out in one write; a disconnect later in the same
  // frame still sends them first.
  ASSERT_TRUE(LogIn());
  engine::Engine engine;
  constexpr int kRequests = 40;
  engine.Post([&] {
    for (int i = 0; i < kRequests; ++i)
      Request(1, 1, "r" + std::to_string(i));
  });
  // Step runs the posted function as a frame; when it returns, the requests held back during the
  // frame have been handed on for sending.
  engine.Step();
  auto entries = queue_.TakeAtLeast(kRequests);
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kRequests));
  for (int i = 0; i < kRequests; ++i)
    EXPECT_EQ(Text(entries[static_cast<std::size_t>(i)].content), "r" + std::to_string(i));

  engine.Post([&] {
    Request(1, 1, "last words");
    // Disconnecting must not discard the request queued just before it. The server's log is the
    // proof, as the closed client can no longer receive the echo; "last words" is the 10 bytes
    // looked for.
    context_->Client()->Disconnect();
  });
  engine.Step();
  EXPECT_TRUE(game_.Log().WaitFor("game: request module 1 message 1, 10 bytes", 2s));
}

TEST_F(ConnectionTest, OneByteChunksFromBothServersStillWork) {
  // The faults are set before LogIn so that the handshake lines and the authentication reply are
  // split too, not just the frames.
  login_->GetFaults().oneByteChunks = true;
  game_.GetFaults().oneByteChunks = true;
  ASSERT_TRUE(LogIn());
  const std::string body(300, 'k');
  Request(1, 1, body);
  auto entries = queue_.TakeAtLeast(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Text(entries[0].content), body);
}

TEST_F(ConnectionTest, TheServerClosingGivesExactlyOneDataError) {
  // The limit counts bytes from the start of the connection: 7 already sent plus 5 gives 12. The
  // client is left with a partial header when the server closes.
  ASSERT_TRUE(LogIn());
  // The authentication reply "ok:p1" took 7 bytes; cut the next reply after 5 bytes of its header.
  game_.GetFaults().closeAfterBytes = 12;
  Request(1, 1, "x");
  auto entries = queue_.TakeAtLeast(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].code, net::MsgInfo::kNetworkErrorCode);
  EXPECT_EQ(Text(entries[0].content), "data is error!");
  // No further read: nothing else arrives.
  EXPECT_EQ(queue_.TakeAtLeast(2, 200ms).size(), 1u);
}

TEST_F(ConnectionTest, ARejectedFrameHeaderEndsTheConnectionWithOneError) {
  ASSERT_TRUE(LogIn());
  std::vector<std::uint8_t> bad(12, 0);
  bad[1] = 3;  // a length below 10
  // PushRaw sends the bytes without framing them, which lets a header through that the encoder
  // would not be asked to make.
  game_.PushRaw(bad);
  auto entries = queue_.TakeAtLeast(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Text(entries[0].content), "data is error!");
  EXPECT_TRUE(game_.Log().WaitFor("game: client closed", 2s));
  EXPECT_FALSE(context_->Client()->Connected());
  // Sending on the ended connection reports false and adds no entry of its own, which the last
  // check confirms.
  EXPECT_FALSE(context_->SendBytes(*net::EncodeFrame(1, 1, 1, 0, {})));
  EXPECT_EQ(queue_.TakeAtLeast(2, 200ms).size(), 1u);
}

TEST_F(ConnectionTest, AWrongDigestIsRefusedByClosing) {
  // A server whose lines end in CR LF spoils the client's exchange, so its digest is wrong.
  login_->Stop();
  // The first server is stopped and replaced, and the session's URL now names the new port. The
  // connection attempt must come after this.
  StartLogin({.lineEnd = "\r\n"});
  context_->ConnectLoginServer();
  auto entries = queue_.TakeAtLeast(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Text(entries[0].content), "data is error!");
  EXPECT_TRUE(login_->Log().Contains("login: digest refused"));
  EXPECT_TRUE(events_.Events().empty());
  // The status stays at Validate because the move to the game server happens only after an
  // accepted digest.
  EXPECT_EQ(context_->GetServerStatus(), net::ServerStatus::Validate);
}

TEST_F(ConnectionTest, AnUnresolvableHostGivesOneErrorWithTheResolversMessage) {
  auto url = *framework::Session::Instance().CurGameUrl();
  url.AccountHost = "no such host.invalid";
  framework::Session::Instance().SetCurGameUrl(url);
  context_->ConnectLoginServer();
  // A name with blanks is refused by the resolver itself, without asking a name server.
  auto entries = queue_.TakeAtLeast(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Text(entries[0].content), asio::error::make_error_code(asio::error::host_not_found).message());
  EXPECT_EQ(queue_.TakeAtLeast(2, 100ms).size(), 1u);
  EXPECT_FALSE(login_->Log().Contains("login: challenge sent"));
  // rfind with position 0 matches only at the start of the text, so this checks that no line
  // begins with "begin connect": resolving failed before a connection was tried.
  for (const auto& text : log_.Texts(engine::LogLevel::Info))
    EXPECT_NE(text.rfind("begin connect", 0), 0u);
}

TEST_F(ConnectionTest, AnEmptyGameHostConnectsNothing) {
  framework::Session::Instance().SetGameHost("");
  context_->ConnectGameServer();
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "game host is empty"));
  // The status has already moved to Auth although no connection was made, so it says which phase
  // the client is in, not that it is connected.
  EXPECT_EQ(context_->GetServerStatus(), net::ServerStatus::Auth);
  EXPECT_FALSE(context_->Client()->Connected());
  // The network script is told, as of any connection error, instead of waiting for ever.
  auto entries = queue_.TakeAtLeast(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Text(entries[0].content), "game host is empty");
}

TEST_F(ConnectionTest, APortNothingListensOnGivesOneErrorWithTheSystemsMessage) {
  auto url = *framework::Session::Instance().CurGameUrl();
  {
    // A port that was just free: bound, read, closed.
    asio::io_context io;
    // Port 0 lets the system pick a free port. The acceptor closes at the end of this block,
    // before the client connects, so the attempt is refused.
    asio::ip::tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
    url.AccountPort = std::to_string(probe.local_endpoint().port());
  }
  framework::Session::Instance().SetCurGameUrl(url);
  context_->ConnectLoginServer();
  auto entries = queue_.TakeAtLeast(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Text(entries[0].content), asio::error::make_error_code(asio::error::connection_refused).message());
}

TEST_F(ConnectionTest, ConnectOnAConnectedClientReturnsFalse) {
  ASSERT_TRUE(LogIn());
  auto client = context_->Client();
  ASSERT_TRUE(client->Connected());
  EXPECT_FALSE(client->Connect("127.0.0.1", login_->Port()));
  // The refused call must leave the existing connection alone: the peer is still the game server,
  // not the login server named in the call.
  EXPECT_EQ(client->RemotePort(), game_.Port());
}

TEST_F(ConnectionTest, ReplacingTheClientWhileAReceiveIsPendingEndsItQuietly) {
  // ValidateSuccess is raised once the game connection's first receive is pending, and the server sends
  // nothing before the authentication.
  context_->ConnectLoginServer();
  ASSERT_TRUE(events_.WaitForCount(1));
  // The handshake has itself replaced a client, so its log lines are dropped first; what is found
  // below then comes from this reset.
  log_.Clear();
  // The test holds no reference to the old client, so it can be destroyed once its pending receive
  // has ended.
  context_->resetTCPClient();
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (!log_.Contains(engine::LogLevel::Info, "socket is null") &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "socket is null"));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "TCPClient Destroy"));
  EXPECT_EQ(queue_.TakeAtLeast(1, 100ms).size(), 0u);
}

TEST_F(ConnectionTest, SendDataWithoutAConnectionLeavesTheStampAlone) {
  auto client = context_->resetTCPClient();
  EXPECT_FALSE(client->SendData("hello\n"));
  // A stamp of 0 means that no send is waiting for an answer, and so SendTimeOut stays false. A
  // failed send must not start that clock.
  EXPECT_EQ(client->LastSendDataTicks(), 0);
  EXPECT_FALSE(client->SendTimeOut());
}

TEST_F(ConnectionTest, ASentTextIsStampedAndAReceivedChunkClearsTheStamp) {
  context_->ConnectLoginServer();
  ASSERT_TRUE(events_.WaitForCount(1));  // on the game server now, nothing received yet
  auto client = context_->Client();
  // The stamp is in whole seconds since the epoch. A send within the same second equals this
  // value, hence the comparison with greater or equal.
  const auto before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  ASSERT_TRUE(client->SendData("DOAuth\n"));
  EXPECT_GE(client->LastSendDataTicks(), before);
  EXPECT_FALSE(client->SendTimeOut());  // 11 seconds have not passed
  // A properly signed line is needed here, because only a reply from the server clears the stamp.
  // The subid is new, so the index 1000 has not been used.
  client->SendData(devserver::SignAuthLine("u", "TapTap", framework::Session::Instance().Subid(), 1000,
                                           framework::Session::Instance().Secret(), "p"));
  ASSERT_TRUE(events_.WaitForCount(2));
  EXPECT_EQ(client->LastSendDataTicks(), 0);
}

TEST_F(ConnectionTest, TwoAuthenticationsInOneProcessUseTheIndicesOneAndTwo) {
  framework::Session::Instance().SetVersion(0);
  ASSERT_TRUE(LogIn("first"));
  // The second login gets a new subid, yet the index goes on from 1 to 2 because the version
  // belongs to the session and not to the login.
  ASSERT_TRUE(LogIn("second"));
  EXPECT_TRUE(game_.Log().Contains("game: auth accepted: user dev1 subid 10001 index 1 player first"));
  EXPECT_TRUE(game_.Log().Contains("game: auth accepted: user dev1 subid 10002 index 2 player second"));
}

TEST_F(ConnectionTest, ARepeatedIndexIsRefused) {
  ASSERT_TRUE(LogIn());
  // Connecting to the game server alone skips the login, so subid and secret stay the same. Its
  // ValidateSuccess is the third event, after the two from LogIn.
  context_->ConnectGameServer();  // same login, same subid
  ASSERT_TRUE(events_.WaitForCount(3));
  auto& session = framework::Session::Instance();
  // Going back by one makes DoAuth send the index of the first authentication again. If that was
  // 5, the version becomes 4, DoAuth raises it to 5, and the server's message is expected to name
  // 5.
  session.SetVersion(session.Version() - 1);
  context_->DoAuth("dev1|p1");
  auto entries = queue_.TakeAtLeast(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Text(entries[0].content), "data is error!");
  EXPECT_TRUE(game_.Log().Contains("game: auth refused: index " + std::to_string(session.Version()) +
                                   " used before"));
}

TEST_F(ConnectionTest, TheGameServerRefusesABadAuthenticationLineByClosing) {
  struct Case {
    std::string name;
    // A function and not a ready string, because the subid and secret are known only after the
    // login made for that case.
    std::function<std::string(const std::string& subid, const std::string& secret)> line;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"other channel",
       [](auto& subid, auto& secret) { return devserver::SignAuthLine("u", "Other", subid, 1, secret, "p"); },
       "game: auth refused: channel Other"},
      {"unknown subid",
       [](auto&, auto& secret) { return devserver::SignAuthLine("u", "TapTap", "999", 1, secret, "p"); },
       "game: auth refused: unknown subid 999"},
      {"wrong secret",
       [](auto& subid, auto&) { return devserver::SignAuthLine("u", "TapTap", subid, 1, "12345678", "p"); },
       "game: auth refused: bad digest"},
      {"index zero",
       [](auto& subid, auto& secret) {
         // An index must be higher than the last one used, and a new subid counts from 0, so 0 is
         // refused even on the first attempt.
         return devserver::SignAuthLine("u", "TapTap", subid, 0, secret, "p");
       },
       "game: auth refused: index 0 used before"},
      {"no digest", [](auto&, auto&) { return std::string("dTE=@VGFwVGFw#MTAwMDE=:1\n"); },
       "game: auth refused: malformed line"},
  };
  for (const auto& c : cases) {
    // Without this the previous case's error would satisfy TakeAtLeast(1) at once. Events are not
    // cleared, so they are counted from "before" instead.
    queue_.Forget();
    const std::size_t before = events_.Events().size();
    context_->ConnectLoginServer();
    ASSERT_TRUE(events_.WaitForCount(before + 1)) << c.name;
    auto& session = framework::Session::Instance();
    auto client = context_->Client();
    // These two sends take the place of DoAuth, which would build a valid line by itself.
    ASSERT_TRUE(client->SendData("DOAuth\n"));
    ASSERT_TRUE(client->SendData(c.line(session.Subid(), session.Secret())));
    auto entries = queue_.TakeAtLeast(1);
    ASSERT_EQ(entries.size(), 1u) << c.name;
    EXPECT_EQ(Text(entries.back().content), "data is error!") << c.name;
    EXPECT_TRUE(game_.Log().WaitFor(c.refusal, 2s)) << c.name;
    EXPECT_EQ(events_.Events().size(), before + 1) << c.name << ": no AuthSuccess";
  }
}

TEST_F(ConnectionTest, TheRoleListReplyIsReadByTheReaderOfTheState) {
  context_->ConnectLoginServer();
  ASSERT_TRUE(events_.WaitForCount(1));
  // Sent in the Auth state, without DoAuth. The state alone decides how the reply is read, so a
  // role list raises AuthSuccess and moves the status to Normal.
  context_->RoleList("dev9");
  ASSERT_TRUE(events_.WaitForCount(2));
  // Before the authentication the game connection's first chunk is read as the authentication reply.
  EXPECT_EQ(events_.Events()[1], std::make_pair(kAuthSuccess, std::string("roles:dev9")));
  EXPECT_EQ(context_->GetServerStatus(), net::ServerStatus::Normal);
  EXPECT_TRUE(game_.Log().Contains("game: role list for dev9"));
}

TEST_F(ConnectionTest, AResultOtherThan200EndsTheLoginWithOneError) {
  login_->Stop();
  StartLogin({.resultCode = "403"});
  context_->ConnectLoginServer();
  auto entries = queue_.TakeAtLeast(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].code, net::MsgInfo::kNetworkErrorCode);
  EXPECT_EQ(Text(entries[0].content), "login refused: 403");
  EXPECT_TRUE(login_->Log().Contains("login: refused with code 403"));
  EXPECT_EQ(context_->GetServerStatus(), net::ServerStatus::Validate);
  // The client gives up its socket on the refusal, so the server's closing adds no second error,
  // as the last check confirms.
  EXPECT_FALSE(context_->Client()->HasSocket());
  EXPECT_TRUE(events_.Events().empty());
  EXPECT_EQ(queue_.TakeAtLeast(2, 200ms).size(), 1u);
}

TEST_F(ConnectionTest, SendsFromTheMainThreadWhileTheHandshakeSwitchesClientsAreSafe) {
  // Empty sends disturb neither server, but take every lock and queue of the client they reach, while a
  // worker replaces that client (run under ThreadSanitizer in CI).
  for (int round = 0; round < 5; ++round) {
    const std::size_t before = events_.Events().size();
    context_->ConnectLoginServer();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The loop ends with the handshake's event or after 5 seconds; the assertion after it tells
    // the two apart.
    while (events_.Events().size() == before && std::chrono::steady_clock::now() < deadline) {
      context_->SendBytes({});
      context_->SendData("");
      // The local shared pointer keeps this client alive during the call, even if the worker
      // replaces it in the context meanwhile.
      if (auto client = context_->Client()) client->Connected();
    }
    ASSERT_EQ(events_.Events().size(), before + 1) << "round " << round;
    EXPECT_EQ(events_.Events().back().first, kValidateSuccess);
  }
  EXPECT_EQ(queue_->Size(), 0u);
}

}  // namespace
