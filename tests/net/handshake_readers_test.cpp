// The login handshake reader and the authentication reply reader, fed chunk by chunk without a network:
// the context has no connected client, so the client's answers go nowhere and only the log shows them.

#include <gtest/gtest.h>

#include "engine/log.h"
#include "framework/events.h"
#include "framework/session.h"
#include "net/auth_packet.h"
#include "net/crypt/crypt.h"
#include "net/validate_packet.h"
#include "net_test_util.h"

namespace {

using net::Crypt;

// Searching backwards from position 0 can match only at the start of the text, so a prefix in the
// middle of a message is not counted.
std::size_t CountPrefix(const engine::LogCapture& log, std::string_view prefix) {
  std::size_t n = 0;
  for (const auto& text : log.Texts(engine::LogLevel::Info))
    n += text.rfind(prefix, 0) == 0;
  return n;
}

// Feed passes WriteData's result through: true while the reader goes on, false once the handshake
// has failed. The reader is built from context_, which therefore has to stay declared before it.
class HandshakeReaderTest : public ::testing::Test {
 protected:
  // The session is shared by the whole process, so values left by an earlier test are cleared
  // here. The empty game host also makes a successful login stop at a log line instead of
  // connecting.
  void SetUp() override {
    auto& session = framework::Session::Instance();
    session.SetSecret("");
    session.SetSubid("");
    session.SetGameHost("");
  }
  bool Feed(std::string_view text) {
    return reader_.WriteData(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  // The client's answers to a challenge and a server value, as a server would compute them.
  std::string serverKey_ = Crypt::RandomKey();
  std::string challenge_ = Crypt::RandomKey();
  std::shared_ptr<net::NetContext> context_ = net::NetContext::Create();
  net::ValidatePacket reader_{context_};
  engine::LogCapture log_;
};

TEST_F(HandshakeReaderTest, AChallengeLineSplitAfterAnyByteIsHandledWhenItsLineFeedArrives) {
  const std::string line = Crypt::Base64Encode(challenge_) + "\n";
  // Both chunks hold at least one byte; the last cut holds back only the line feed, which shows
  // that a complete text alone is not enough.
  for (std::size_t cut = 1; cut < line.size(); ++cut) {
    auto context = net::NetContext::Create();
    net::ValidatePacket reader(context);
    // A capture for each cut lets the counts start from zero, so 0 before the line feed and 1
    // after it belong to this cut alone.
    engine::LogCapture log;
    ASSERT_TRUE(reader.WriteData(reinterpret_cast<const std::uint8_t*>(line.data()), cut));
    EXPECT_EQ(reader.Process(), 0) << "cut " << cut;
    EXPECT_EQ(CountPrefix(log, "encodeExchangeKey:"), 0u);
    ASSERT_TRUE(
        reader.WriteData(reinterpret_cast<const std::uint8_t*>(line.data()) + cut, line.size() - cut));
    EXPECT_EQ(reader.Process(), 1);
    EXPECT_EQ(CountPrefix(log, "encodeExchangeKey:"), 1u);
  }
}

TEST_F(HandshakeReaderTest, EveryCompleteLineOfAChunkIsHandledAtOnce) {
  // A reader that took one line per chunk would keep the rest of a chunk of many lines (and, fed nothing
  // but line feeds, keep every byte).
  const std::string serverPublic = Crypt::Base64Encode(Crypt::DhExchange(serverKey_));
  ASSERT_TRUE(Feed(Crypt::Base64Encode(challenge_) + "\n" + serverPublic + "\n"));
  // Process counts the lines handled so far, not the calls to WriteData: one chunk with two lines
  // gives 2.
  EXPECT_EQ(reader_.Process(), 2);
  EXPECT_EQ(CountPrefix(log_, "encodeExchangeKey:"), 1u);
  EXPECT_EQ(CountPrefix(log_, "encodeHmac:"), 1u);
}

TEST_F(HandshakeReaderTest, TheExchangeGivesTheServersSecretAndTheDigestItExpects) {
  ASSERT_TRUE(Feed(Crypt::Base64Encode(challenge_) + "\n"));
  // The client's private key is not visible here, so its public value is taken from the log; the
  // 18 skipped characters are the length of "encodeExchangeKey:". With that and serverKey_ the
  // server side reaches the same secret as the client, which is what makes the comparison below
  // possible.
  const auto sent = log_.Texts(engine::LogLevel::Info);
  ASSERT_EQ(CountPrefix(log_, "encodeExchangeKey:"), 1u);
  std::string clientPublic;
  for (const auto& t : sent)
    if (t.rfind("encodeExchangeKey:", 0) == 0) clientPublic = Crypt::Base64Decode(t.substr(18));
  ASSERT_TRUE(Feed(Crypt::Base64Encode(Crypt::DhExchange(serverKey_)) + "\n"));
  const std::string serverSecret = Crypt::DhSecret(clientPublic, serverKey_);
  ASSERT_EQ(serverSecret.size(), 8u);
  EXPECT_EQ(framework::Session::Instance().Secret(), serverSecret);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info,
                            "encodeHmac:" + Crypt::Base64Encode(Crypt::Hmac64(challenge_, serverSecret))));
}

TEST_F(HandshakeReaderTest, ACarriageReturnSpoilsTheExchange) {
  ASSERT_TRUE(Feed(Crypt::Base64Encode(challenge_) + "\r\n"));
  ASSERT_TRUE(Feed(Crypt::Base64Encode(Crypt::DhExchange(serverKey_)) + "\r\n"));
  // Undecodable lines still count as handled and Feed still returns true; the damage shows only in
  // the secret and the digest.
  EXPECT_EQ(reader_.Process(), 2);
  EXPECT_EQ(framework::Session::Instance().Secret(), "");
  // The challenge decoded to "error" and the secret is empty: the digest is that of zero words.
  EXPECT_TRUE(
      log_.Contains(engine::LogLevel::Info, "encodeHmac:" + Crypt::Base64Encode(Crypt::Hmac64("", ""))));
}

TEST_F(HandshakeReaderTest, ResultLines) {
  struct Case {
    std::string line;
    bool accepted;
  };
  // The literal is in two pieces because a, b and c are hexadecimal digits: joined, they would be
  // read as part of the \xff escape.
  const std::string subid = std::string(
      "\x01\xff"
      "abc",
      5);
  const std::vector<Case> cases = {
      {"200 " + Crypt::Base64Encode(subid), true},
      {"200x" + Crypt::Base64Encode(subid), true},  // the fourth character is not examined
      {"201 " + Crypt::Base64Encode(subid), false},
      {"403 refused", false},
      {"200", false},  // no separator: no result
      {"20", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto context = net::NetContext::Create();
    net::ValidatePacket reader(context);
    // A known old value tells a subid left untouched by a refusal from one that was overwritten.
    framework::Session::Instance().SetSubid("before");
    engine::LogCapture log;
    auto feed = [&](const std::string& t) {
      return reader.WriteData(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
    };
    // The reader takes lines by position: challenge, server value, then result. These two have to
    // go first for the case's line to be read as a result.
    feed(Crypt::Base64Encode(challenge_) + "\n");
    feed(Crypt::Base64Encode(Crypt::DhExchange(serverKey_)) + "\n");
    ASSERT_EQ(reader.Process(), 2);
    EXPECT_EQ(feed(c.line + "\n"), c.accepted) << c.line;
    // The failure quotes at most three characters of the line: "403 refused" gives "login refused:
    // 403" and "20" gives "login refused: 20", while an empty line leaves out the colon too.
    EXPECT_EQ(reader.Failure(), c.accepted       ? ""
                                : c.line.empty() ? "login refused"
                                                 : "login refused: " + c.line.substr(0, 3))
        << c.line;
    // A refused result is not counted, so the number stays at the two lines before it.
    EXPECT_EQ(reader.Process(), c.accepted ? 3 : 2) << c.line;
    EXPECT_EQ(framework::Session::Instance().Subid(), c.accepted ? subid : "before") << c.line;
    // Success switches to the game server at once; with no game host that stops at the log line.
    EXPECT_EQ(log.Contains(engine::LogLevel::Info, "game host is empty"), c.accepted) << c.line;
    EXPECT_EQ(context->GetServerStatus(), c.accepted ? net::ServerStatus::Auth : net::ServerStatus::Validate);
    if (c.accepted) {
      // After success WriteData keeps returning true and ignores the text; after a failure it
      // returns false.
      EXPECT_TRUE(feed("200 more\n"));  // done: later lines are dropped
      EXPECT_EQ(framework::Session::Instance().Subid(), subid);
    }
  }
}

TEST_F(HandshakeReaderTest, SubidsAndWhatARefusalLeavesBehind) {
  struct Case {
    std::string lines;  // after the server's public value
    std::string failure;
    std::string subid;
  };
  // The second and third cases differ only in the padding, so a failed decode has to be told apart
  // from a subid whose text is "error". In the last case the refusal also stops the valid line
  // behind it in the same chunk.
  const std::vector<Case> cases = {
      {"200 MTAwMDE=\n", "", "10001"},
      {"200 ZXJyb3I=\n", "", "error"},  // a subid that really is "error"
      {"200 ZXJyb3I\n", "login failed: subid is not Base64", "before"},
      {"200 \n", "login failed: subid is not Base64", "before"},
      {"500 busy\n200 MTAwMDE=\n", "login refused: 500", "before"},
  };
  for (const auto& c : cases) {
    auto context = net::NetContext::Create();
    net::ValidatePacket reader(context);
    framework::Session::Instance().SetSubid("before");
    auto feed = [&](const std::string& t) {
      return reader.WriteData(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
    };
    feed(Crypt::Base64Encode(challenge_) + "\n" + Crypt::Base64Encode(Crypt::DhExchange(serverKey_)) + "\n");
    EXPECT_EQ(feed(c.lines), c.failure.empty()) << c.lines;
    EXPECT_EQ(reader.Failure(), c.failure) << c.lines;
    EXPECT_EQ(framework::Session::Instance().Subid(), c.subid) << c.lines;
    if (!c.failure.empty()) {
      EXPECT_FALSE(feed("200 MTAwMDE=\n")) << "a failed handshake takes no later line";
      EXPECT_EQ(framework::Session::Instance().Subid(), "before");
    }
  }
}

TEST_F(HandshakeReaderTest, AnEndlessLineIsBoundedAndDropped) {
  // One byte over the limit is enough: all 8193 bytes go, not just the excess. This is no failure,
  // so the reader accepts the challenge that follows.
  const std::string junk(net::ValidatePacket::kMaxPendingText + 1, 'A');
  ASSERT_TRUE(Feed(junk));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "login line too long, 8193 bytes dropped"));
  ASSERT_TRUE(Feed(Crypt::Base64Encode(challenge_) + "\n"));
  EXPECT_EQ(reader_.Process(), 1);
}

// A reply is a two-byte length, high byte first, followed by that many bytes of text. The event
// log is attached before anything is fed, so it sees whatever the reader raises through the
// context.
class AuthReplyTest : public ::testing::Test {
 protected:
  void SetUp() override { events_.Attach(*context_); }
  bool Feed(const std::vector<std::uint8_t>& bytes) { return reader_.WriteData(bytes.data(), bytes.size()); }
  std::shared_ptr<net::NetContext> context_ = net::NetContext::Create();
  net::AuthPacket reader_{context_};
  nettest::EventLog events_;
  engine::LogCapture log_;
};

TEST_F(AuthReplyTest, TheReplyTextIsRaisedAsAuthSuccessAndTrailingBytesAreIgnored) {
  // The length 5 covers "hello" only; the four bytes behind it are neither added to the text nor
  // read as a second reply.
  ASSERT_TRUE(Feed({0, 5, 'h', 'e', 'l', 'l', 'o', 0, 12, 1, 2}));
  const std::uint16_t authSuccess = framework::MsgId(framework::LuaEvent::AuthSuccess);
  EXPECT_EQ(events_.Events(), (std::vector<std::pair<std::uint16_t, std::string>>{{authSuccess, "hello"}}));
}

// Two bytes are a complete reply when the length is zero, not a size error.
TEST_F(AuthReplyTest, ALengthOfZeroRaisesAuthSuccessWithEmptyContent) {
  ASSERT_TRUE(Feed({0, 0}));
  ASSERT_EQ(events_.Events().size(), 1u);
  EXPECT_EQ(events_.Events()[0].second, "");
}

TEST_F(AuthReplyTest, AShortReplyIsASizeErrorAndRaisesNothing) {
  // One byte cannot hold the length, so the log gives only the size received. The byte is not kept
  // for the next chunk: put in front of it, it would make a length of zero and the reply would
  // succeed.
  EXPECT_FALSE(Feed({0}));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "size error:1"));
  EXPECT_FALSE(Feed({0, 5, 'a', 'b'}));
  // The first number is the announced text length, the second the whole chunk including the two
  // length bytes: 5 needs 7 bytes and only 4 came.
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "size error:5 | 4"));
  EXPECT_TRUE(events_.Events().empty());
}

}  // namespace
