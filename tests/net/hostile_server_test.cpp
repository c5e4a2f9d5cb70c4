// Login and game servers that misbehave, scripted on loopback: garbage, over-long lines, refusals the
// server does not follow with a close, short authentication replies, frame lengths on both sides of the
// limits, one-byte drips, floods, and closes at every byte offset of the handshake. Whatever the server
// does, the network script hears one clear error and the client keeps a bounded amount of memory.

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "engine/log.h"
#include "framework/events.h"
#include "framework/session.h"
#include "net/crypt/crypt.h"
#include "net/frame.h"
#include "net/tcp_client.h"
#include "net/validate_packet.h"
#include "net_test_util.h"
#include "raw_fixture.h"

namespace {

using namespace std::chrono_literals;
using net::Crypt;
using nettest::RawPeer;
using nettest::RawServer;
using nettest::Text;

using nettest::Chars;
using nettest::kAuthSuccess;

std::string FrameHeader(std::uint16_t length, std::uint16_t moduleID = 7, std::uint16_t msgID = 8) {
  return Chars({length >> 8, length & 0xFF, 3, moduleID >> 8, moduleID & 0xFF, msgID >> 8, msgID & 0xFF, 0, 0,
                0, 0, 0});
}

// Resident memory of this process in bytes.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The server side of a good login up to the result line, which the test chooses.
void LoginUpToResult(RawPeer& peer) {
  peer.Send(Crypt::Base64Encode(Crypt::RandomKey()) + "\n");
  peer.ReadLine();
  peer.Send(Crypt::Base64Encode(Crypt::DhExchange(Crypt::RandomKey())) + "\n");
  peer.ReadLine();
}

// The server side of an authentication: reads DOAuth and the signed line, answers "ok".
void Authenticate(RawPeer& peer) {
  peer.ReadLine();
  peer.ReadLine();
  peer.Send(Chars({0, 2}) + "ok");
  std::this_thread::sleep_for(30ms);  // the reply is read from a chunk of its own
}

class HostileServerTest : public nettest::RawServerTest {
 protected:
  void SetUp() override {
    RawServerTest::SetUp();
    auto& session = framework::Session::Instance();
    session.SetSecret("12345678");
    session.SetSubid("before");
  }
  // The network errors queued since the last Forget, waiting until there is at least one (or the limit
  // passed) and then a little longer for any that must not come.
  std::vector<std::string> Errors(std::chrono::milliseconds limit = 5s) {
    queue_.TakeAtLeast(1, limit);
    std::vector<std::string> texts;
    for (const auto& e : queue_.TakeAtLeast(1000, 50ms))
      if (e.code == net::MsgInfo::kNetworkErrorCode) texts.push_back(Text(e.content));
    return texts;
  }
  std::vector<net::MsgInfo> Frames() {
    std::vector<net::MsgInfo> frames;
    for (auto& e : queue_.TakeAtLeast(0, 0ms))
      if (e.code != net::MsgInfo::kNetworkErrorCode) frames.push_back(e);
    return frames;
  }
};

TEST_F(HostileServerTest, LoginServersThatMisbehaveGiveOneClearErrorAndTheConnectionEnds) {
  struct Case {
    std::string name;
    std::function<void(RawPeer&)> serve;
    std::string error;
    bool clientCloses = true;  // false: the server closes, and the client leaves its socket be
  };
  const std::vector<Case> cases = {
      {"a refusal with the connection kept open",
       [](RawPeer& peer) {
         LoginUpToResult(peer);
         peer.Send("500 busy\n");
       },
       "login refused: 500"},
      {"a 200 after a refusal, in the same chunk",
       [](RawPeer& peer) {
         LoginUpToResult(peer);
         peer.Send("403 no\n200 MTAwMDE=\n");
       },
       "login refused: 403"},
      {"a 200 after a refusal, in a later chunk",
       [](RawPeer& peer) {
         LoginUpToResult(peer);
         peer.Send("403 no\n");
         std::this_thread::sleep_for(30ms);
         peer.Send("200 MTAwMDE=\n");
       },
       "login refused: 403"},
      {"a subid that is not Base64",
       [](RawPeer& peer) {
         LoginUpToResult(peer);
         peer.Send("200 !!not base64!!\n");
       },
       "login failed: subid is not Base64"},
      {"an empty subid",
       [](RawPeer& peer) {
         LoginUpToResult(peer);
         peer.Send("200 \n");
       },
       "login failed: subid is not Base64"},
      {"nothing but line feeds",
       [](RawPeer& peer) {
         const std::string feeds(64 << 10, '\n');
         for (int i = 0; i < 64 && peer.Send(feeds, 200ms); ++i) {
         }
       },
       "login refused"},
      {"garbage without a line feed, then a close",
       [](RawPeer& peer) {
         std::mt19937 random(7);
         std::string junk(64 << 10, '\0');
         for (char& c : junk) {
           c = static_cast<char>(random() % 256);
           if (c == '\n') c = 'x';
         }
         for (int i = 0; i < 16; ++i)
           peer.Send(junk);
         peer.Close();
       },
       "data is error!", false},
  };
  for (const auto& c : cases) {
    queue_.Forget();
    bool closedByClient = false;
    RawServer login([&](RawPeer& peer) {
      c.serve(peer);
      closedByClient = peer.WaitClosed();
    });
    RawServer game([](RawPeer& peer) { peer.WaitClosed(500ms); });
    PointAt(login.Port(), game.Port());
    context_->ConnectLoginServer();
    EXPECT_EQ(Errors(), std::vector<std::string>{c.error}) << c.name;
    ASSERT_TRUE(login.WaitScriptsDone()) << c.name;
    EXPECT_EQ(closedByClient, c.clientCloses) << c.name;
    EXPECT_EQ(game.Accepted(), 0) << c.name;
    EXPECT_EQ(framework::Session::Instance().Subid(), "before") << c.name;
    EXPECT_EQ(context_->GetServerStatus(), net::ServerStatus::Validate) << c.name;
  }
  EXPECT_TRUE(events_.Events().empty());
}

TEST_F(HostileServerTest, AFloodOfLineFeedsOrOfOneEndlessLineKeepsThePendingTextBounded) {
  // Reader level, with many megabytes: a reader that kept every byte would hold them all.
  const std::vector<std::uint8_t> feeds(net::kMaxPacketSize, '\n');
  net::ValidatePacket feedReader(context_);
  EXPECT_FALSE(feedReader.WriteData(feeds.data(), feeds.size()));
  EXPECT_EQ(feedReader.Failure(), "login refused");
  for (int i = 0; i < 100; ++i)
    EXPECT_FALSE(feedReader.WriteData(feeds.data(), feeds.size()));

  const std::vector<std::uint8_t> letters(net::kMaxPacketSize, 'A');
  net::ValidatePacket lineReader(context_);
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(lineReader.WriteData(letters.data(), letters.size()));
  EXPECT_EQ(log_.Count(engine::LogLevel::Warning, "login line too long, 102400 bytes dropped"), 100u);
  EXPECT_EQ(lineReader.Process(), 0);

  // Over the network: 64 MiB of one endless line leave the resident size where it was, give or take.
  const std::size_t before = ResidentBytes();
  RawServer login([](RawPeer& peer) {
    const std::string line(1 << 20, 'A');
    for (int i = 0; i < 64 && peer.Send(line); ++i) {
    }
  });
  PointAt(login.Port(), 1);
  context_->ConnectLoginServer();
  EXPECT_EQ(Errors(10s), std::vector<std::string>{"data is error!"});
  ASSERT_TRUE(login.WaitScriptsDone());
  EXPECT_LT(ResidentBytes(), before + (16u << 20));
}

TEST_F(HostileServerTest, AServerClosingAtEveryByteOfTheLoginGivesOneErrorAndNoLogin) {
  const std::string challenge = Crypt::Base64Encode(Crypt::RandomKey()) + "\n";
  const std::string serverPublic = Crypt::Base64Encode(Crypt::DhExchange(Crypt::RandomKey())) + "\n";
  const std::string result = "200 MTAwMDE=\n";
  const std::size_t total = challenge.size() + serverPublic.size() + result.size();
  RawServer game([](RawPeer& peer) { peer.WaitClosed(500ms); });
  for (std::size_t cut = 0; cut < total; ++cut) {
    queue_.Forget();
    RawServer login([&](RawPeer& peer) {
      std::size_t left = cut;
      for (const std::string* line : {&challenge, &serverPublic, &result}) {
        const std::size_t n = std::min(left, line->size());
        peer.Send(std::string_view(*line).substr(0, n));
        left -= n;
        if (n < line->size()) return;  // closed by the peer's destructor
        peer.ReadLine();
      }
    });
    PointAt(login.Port(), game.Port());
    context_->ConnectLoginServer();
    EXPECT_EQ(Errors(), std::vector<std::string>{"data is error!"}) << "cut " << cut;
    ASSERT_TRUE(login.WaitScriptsDone()) << "cut " << cut;
    EXPECT_EQ(context_->GetServerStatus(), net::ServerStatus::Validate) << "cut " << cut;
  }
  EXPECT_TRUE(events_.Events().empty());
  EXPECT_EQ(game.Accepted(), 0);
}

TEST_F(HostileServerTest, AGameServerClosingAtEveryByteOfTheReplyGivesOneErrorAndNoFrames) {
  const std::string reply = Chars({0, 7}) + "ok:hero";
  for (std::size_t cut = 0; cut < reply.size(); ++cut) {
    queue_.Forget();
    const std::size_t before = events_.Events().size();
    RawServer game([&](RawPeer& peer) {
      peer.ReadLine();
      peer.ReadLine();
      peer.Send(reply.substr(0, cut));
    });
    PointAt(1, game.Port());
    context_->ConnectGameServer();
    ASSERT_TRUE(events_.WaitForCount(before + 1)) << "cut " << cut;
    context_->DoAuth("dev1|hero");
    const std::string expected = cut == 0   ? "data is error!"
                                 : cut == 1 ? "auth reply incomplete: 1 of at least 2 bytes"
                                            : "auth reply incomplete: " + std::to_string(cut) + " of 9 bytes";
    EXPECT_EQ(Errors(), std::vector<std::string>{expected}) << "cut " << cut;
    EXPECT_TRUE(Frames().empty()) << "cut " << cut;
    EXPECT_EQ(events_.Events().size(), before + 1) << "cut " << cut << ": no AuthSuccess";
    ASSERT_TRUE(game.WaitScriptsDone());
  }
}

TEST_F(HostileServerTest, FrameLengthFieldsOnBothSidesOfTheLimits) {
  struct Case {
    std::uint16_t length;
    bool accepted;
  };
  std::vector<Case> cases;
  for (std::uint16_t length = 0; length <= 11; ++length)
    cases.push_back({length, length >= 10});
  cases.push_back({65535, true});
  for (const auto& c : cases) {
    queue_.Forget();
    const std::size_t before = events_.Events().size();
    const std::size_t body = c.accepted ? c.length - 10u : 0u;
    bool closedByClient = false;
    RawServer game([&](RawPeer& peer) {
      Authenticate(peer);
      peer.Send(FrameHeader(c.length) + std::string(body, 'b'));
      if (c.accepted) return;  // then the server closes
      closedByClient = peer.WaitClosed();
    });
    PointAt(1, game.Port());
    context_->ConnectGameServer();
    ASSERT_TRUE(events_.WaitForCount(before + 1));
    context_->DoAuth("dev1|hero");
    const auto entries = queue_.TakeAtLeast(c.accepted ? 2 : 1);
    ASSERT_TRUE(game.WaitScriptsDone());
    ASSERT_EQ(events_.Events().size(), before + 2) << c.length;
    EXPECT_EQ(events_.Events().back(), std::make_pair(kAuthSuccess, std::string("ok")));
    ASSERT_EQ(entries.size(), c.accepted ? 2u : 1u) << c.length;
    if (c.accepted) {
      EXPECT_EQ(entries[0].moduleID, 7) << c.length;
      EXPECT_EQ(entries[0].content, std::vector<std::uint8_t>(body, 'b')) << c.length;
    } else {
      EXPECT_TRUE(closedByClient) << c.length;
    }
    EXPECT_EQ(Text(entries.back().content), "data is error!") << c.length;
    EXPECT_EQ(queue_.TakeAtLeast(entries.size() + 1, 50ms).size(), entries.size()) << c.length;
  }
}

TEST_F(HostileServerTest, ADripOfOneByteChunksAndGarbageFrames) {
  // Two frames a byte at a time, then random bytes: whatever the garbage announces, it ends with one
  // error once the server closes (or the client refuses a header), and the memory it can claim is the
  // reader's one body buffer.
  std::mt19937 random(11);
  std::string garbage(256 << 10, '\0');
  for (char& c : garbage)
    c = static_cast<char>(random() % 256);
  RawServer game([&](RawPeer& peer) {
    Authenticate(peer);
    peer.Drip(FrameHeader(12, 1, 2) + "ab" + FrameHeader(10, 1, 3), 1ms);
    std::this_thread::sleep_for(20ms);
    peer.Send(garbage, 500ms);
  });
  PointAt(1, game.Port());
  context_->ConnectGameServer();
  ASSERT_TRUE(events_.WaitForCount(1));
  context_->DoAuth("dev1|hero");
  ASSERT_TRUE(game.WaitScriptsDone());
  auto entries = queue_.TakeAtLeast(3);
  entries = queue_.TakeAtLeast(1000, 200ms);
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0].msgID, 2);
  EXPECT_EQ(Text(entries[0].content), "ab");
  EXPECT_EQ(entries[1].msgID, 3);
  EXPECT_TRUE(entries[1].content.empty());
  std::size_t errors = 0;
  for (const auto& e : entries)
    errors += e.code == net::MsgInfo::kNetworkErrorCode;
  EXPECT_EQ(errors, 1u);
  EXPECT_EQ(entries.back().code, net::MsgInfo::kNetworkErrorCode);
  EXPECT_EQ(Text(entries.back().content), "data is error!");
}

TEST_F(HostileServerTest, AShortAuthenticationReplyEndsTheConnectionBeforeAnyFrame) {
  bool closedByClient = false;
  RawServer game([&](RawPeer& peer) {
    peer.ReadLine();
    peer.ReadLine();
    peer.Send(Chars({0, 9}) + "ok");  // announces 9 bytes, brings 2
    std::this_thread::sleep_for(30ms);
    peer.Send(FrameHeader(12) + "xy");
    closedByClient = peer.WaitClosed();
  });
  PointAt(1, game.Port());
  context_->ConnectGameServer();
  ASSERT_TRUE(events_.WaitForCount(1));
  context_->DoAuth("dev1|hero");
  EXPECT_EQ(Errors(), std::vector<std::string>{"auth reply incomplete: 4 of 11 bytes"});
  ASSERT_TRUE(game.WaitScriptsDone());
  EXPECT_TRUE(closedByClient);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "size error:9 | 4"));
  EXPECT_EQ(events_.Events().size(), 1u);
}

TEST_F(HostileServerTest, AFailedWriteReportsSocketClosedOnceAndDropsTheQueuedSends) {
  RawServer game([](RawPeer& peer) {
    peer.ReadLine(500ms);
    peer.Reset();  // an abortive close: the client's next write fails
  });
  PointAt(1, game.Port());
  context_->ConnectGameServer();
  ASSERT_TRUE(events_.WaitForCount(1));
  auto client = context_->Client();
  ASSERT_TRUE(client->SendData("hello\n"));
  EXPECT_EQ(Errors(), std::vector<std::string>{"data is error!"});
  queue_.Forget();
  // Sent after the reset: the first write fails, and everything queued behind it goes with it.
  const std::vector<std::uint8_t> frame(1000, 'f');
  for (int i = 0; i < 50; ++i)
    client->SendBytes(frame);
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (client->SendBytes(frame) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(Errors(), std::vector<std::string>{"socket closed!"});
  EXPECT_FALSE(client->SendBytes(frame));
  EXPECT_FALSE(client->SendData("again\n"));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(queue_->Size(), 0u) << "one notice only";
}

}  // namespace
