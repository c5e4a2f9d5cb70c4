// The bytes on the wire, pinned to texts and bytes written out by hand. The substitute servers share the
// client's frame and line code, so a round trip through them cannot catch a format both sides got wrong;
// here a scripted loopback server compares what the client sends with the literal bytes and sends
// literal bytes back.

#include <gtest/gtest.h>

#include "framework/events.h"
#include "framework/session.h"
#include "net/crypt/crypt.h"
#include "net/frame.h"
#include "net/tcp_client.h"
#include "net_test_util.h"
#include "raw_fixture.h"
#include "script_fixture.h"

namespace {

using namespace std::chrono_literals;
using net::Crypt;
using nettest::RawPeer;
using nettest::RawServer;
using nettest::Text;

using nettest::Chars;
using nettest::kAuthSuccess;
using nettest::kValidateSuccess;

// The secret and subid the authentication tests sign with, and the line they give for "dev1|hero" as
// the first authentication of the process.
const std::string kSecret = Chars({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF});
const std::string kSubid = "10001";
// Base64 of "dev1", of "TapTap" and of "10001", then the index.
const std::string kSignedText = "ZGV2MQ==@VGFwVGFw#MTAwMDE=:1";

class WireTest : public nettest::RawServerTest {
 protected:
  void SetUp() override {
    RawServerTest::SetUp();
    auto& session = framework::Session::Instance();
    session.SetSecret(kSecret);
    session.SetSubid(kSubid);
    session.SetVersion(0);
  }
};

TEST(FrameBytes, ARequestFrameIsTheTwelveByteHeaderAndTheBody) {
  const auto frame = net::EncodeFrame(1, 0x1234, 0xABCD, 0, nettest::Bytes("hi"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(*frame, (std::vector<std::uint8_t>{0x00, 0x0C, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x00, 0x00, 0x00,
                                               0x00, 0x00, 'h', 'i'}));
  // The largest body gives the length field 65535.
  const auto largest = net::EncodeFrame(1, 0, 0, 0, std::vector<std::uint8_t>(65525, 0));
  ASSERT_TRUE(largest);
  EXPECT_EQ((*largest)[0], 0xFF);
  EXPECT_EQ((*largest)[1], 0xFF);
  EXPECT_FALSE(net::EncodeFrame(1, 0, 0, 0, std::vector<std::uint8_t>(65526, 0)));
}

TEST_F(WireTest, TheLoginLinesAreBase64OfEightBytesEachEndedByALineFeed) {
  const std::string serverKey = Chars({0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE});
  const std::string challenge = Chars({1, 2, 3, 4, 5, 6, 7, 8});
  std::string clientPublicLine, digestLine;
  bool closedByClient = false;
  RawServer login([&](RawPeer& peer) {
    peer.Send("AQIDBAUGBwg=\n");  // Base64 of the bytes 1 to 8
    clientPublicLine = peer.ReadLine().value_or("(none)");
    peer.Send(Crypt::Base64Encode(Crypt::DhExchange(serverKey)) + "\n");
    digestLine = peer.ReadLine().value_or("(none)");
    peer.Send("200 MTAwMDI=\n");  // Base64 of "10002"
    closedByClient = peer.WaitClosed();
  });
  RawServer game([](RawPeer& peer) { peer.WaitClosed(); });
  PointAt(login.Port(), game.Port());
  context_->ConnectLoginServer();
  ASSERT_TRUE(events_.WaitForCount(1));
  ASSERT_TRUE(login.WaitScriptsDone());

  // Twelve symbols, the last one padding, and nothing else on the line.
  ASSERT_EQ(clientPublicLine.size(), 12u) << clientPublicLine;
  EXPECT_EQ(
      clientPublicLine.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
      11u);
  EXPECT_EQ(clientPublicLine.back(), '=');
  const std::string secret = Crypt::DhSecret(Crypt::Base64Decode(clientPublicLine), serverKey);
  ASSERT_EQ(secret.size(), 8u);
  EXPECT_EQ(digestLine, Crypt::Base64Encode(Crypt::Hmac64(challenge, secret)));
  EXPECT_EQ(digestLine.size(), 12u);
  EXPECT_TRUE(closedByClient) << "the client closes the login connection once it has the subid";
  EXPECT_EQ(framework::Session::Instance().Subid(), "10002");
  EXPECT_EQ(framework::Session::Instance().Secret(), secret);
  EXPECT_EQ(events_.Events(), (std::vector<std::pair<std::uint16_t, std::string>>{{kValidateSuccess, ""}}));
}

TEST_F(WireTest, TheAuthenticationAndRoleListLinesAndTheReplyBytes) {
  std::string auth, signedLine, roleList, deviceLine;  // read once the server's script is done
  std::atomic<bool> linesRead{false};
  RawServer game([&](RawPeer& peer) {
    auth = peer.ReadLine().value_or("(none)");
    signedLine = peer.ReadLine().value_or("(none)");
    peer.Send(Chars({0x00, 0x07}) + "ok:hero");
    roleList = peer.ReadLine().value_or("(none)");
    deviceLine = peer.ReadLine().value_or("(none)");
    linesRead = true;
    peer.WaitClosed();
  });
  PointAt(1, game.Port());
  context_->ConnectGameServer();
  ASSERT_TRUE(events_.WaitForCount(1));
  context_->DoAuth("dev1|hero");
  ASSERT_TRUE(events_.WaitForCount(2));
  context_->RoleList("dev9");
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (!linesRead && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  context_->Shutdown();
  ASSERT_TRUE(game.WaitScriptsDone());

  EXPECT_EQ(auth, "DOAuth");
  // user@channel#subid:index:digest:player; the digest is the keyed digest of the text's 8-byte hash.
  // The digest is pinned as well: Base64 of the keyed digest of the text's 8-byte hash under kSecret.
  EXPECT_EQ(signedLine, kSignedText + ":cuWd1TfX0pI=:hero");
  EXPECT_EQ(Crypt::Base64Encode(Crypt::Hmac64(Crypt::hashKey(kSignedText), kSecret)), "cuWd1TfX0pI=");
  EXPECT_EQ(roleList, "RoleList");
  EXPECT_EQ(deviceLine, "ZGV2OQ==@VGFwVGFw");  // Base64 of "dev9", then of "TapTap"
  EXPECT_EQ(events_.Events()[1], std::make_pair(kAuthSuccess, std::string("ok:hero")));
}

// Frames through the whole script path: the protocol script names IDs above 255, and the scripted server
// checks the request's bytes and answers with frames written out by hand.
class WireScriptTest : public nettest::ScriptFlowTest {};

TEST_F(WireScriptTest, RequestAndReplyFramesWithTwoByteIDsAndCodes) {
  std::string request;
  RawServer game([&](RawPeer& peer) {
    peer.ReadLine();
    peer.ReadLine();
    peer.Send(Chars({0x00, 0x02}) + "ok");
    request = peer.ReadExactly(14).value_or("(none)");
    std::this_thread::sleep_for(30ms);  // the reply is read from a chunk of its own
    // A reply (type 2, module 0x0102, message 0x0304, code 0, body "pong"), then an error reply with
    // code 0x0107 and reserved bytes that are not zero, then a frame with an empty body.
    peer.Send(Chars({0x00, 0x0E, 0x02, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}) + "pong" +
              Chars({0x00, 0x0A, 0x02, 0x01, 0x02, 0x03, 0x05, 0x01, 0x07, 0xAA, 0xBB, 0xCC}) +
              Chars({0x00, 0x0A, 0x03, 0xFF, 0xFE, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
    peer.WaitClosed();
  });
  auto& session = framework::Session::Instance();
  session.SetSecret(kSecret);
  session.SetSubid(kSubid);
  framework::GameUrl url;
  url.GamePort = std::to_string(game.Port());
  session.SetCurGameUrl(url);
  session.SetGameHost("127.0.0.1");
  BuildScene(R"(
function awake()
  Network.On(258, 772, function(msgType, content) note('recv', msgType, content) end)
  Network.On(65534, 32769, function(msgType, content) note('empty', msgType, #content) end)
  Network.OnError(function(msgType, moduleID, msgID) note('error', msgType, moduleID, msgID) end)
  NetTool.ConnectToGameServer()
end
function gameEvent(id, object, text)
  if id == 15005 then NetTool.DoAuth('dev1', 'hero') end
  if id == 15007 then
    NetTool.SetGameAuthSuccess(true)
    NetTool.SendRequest('Wide', 'Wider', 'hi')
  end
end
)",
             R"(
function getModuleID(name) if name == 'Wide' then return 0x1234 end error('module ' .. name) end
function getMsgID(name) if name == 'Wider' then return 0x1ABCD end error('message ' .. name) end
function getNoticeID(name) return 0 end
)");
  ASSERT_TRUE(WaitForJournal(3)) << ::testing::PrintToString(Journal());
  // Only the low 16 bits of an ID go on the wire.
  EXPECT_EQ(request, Chars({0x00, 0x0C, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x00, 0x00, 0x00, 0x00, 0x00}) + "hi");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"recv 2 pong", "error 2 258 773", "empty 3 0"}));
}

}  // namespace
