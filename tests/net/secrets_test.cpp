// The whole login (handshake and authentication) with every log line captured: none of them may hold
// the client's Diffie-Hellman private value, the shared secret or the signed authentication line's
// digest, in any of the forms they could be written in (raw bytes, Base64, hexadecimal).

#include <gtest/gtest.h>

#include <cctype>

#include "devserver/game_server.h"
#include "devserver/login_server.h"
#include "engine/log.h"
#include "framework/session.h"
#include "net/crypt/crypt.h"
#include "net_test_util.h"

namespace {

using namespace std::chrono_literals;
using net::Crypt;

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every 8-byte value a line could spell: each run of 8 raw bytes, each Base64 group of 12 symbols, each
// run of 16 hexadecimal digits.
std::vector<std::string> EightByteValuesIn(std::string_view line) {
  std::vector<std::string> values;
  for (std::size_t i = 0; i + 8 <= line.size(); ++i)
    values.emplace_back(line.substr(i, 8));
  for (std::size_t i = 0; i + 12 <= line.size(); ++i) {
    const std::string decoded = Crypt::Base64Decode(line.substr(i, 12));
    if (decoded.size() == 8) values.push_back(decoded);
  }
  for (std::size_t i = 0; i + 16 <= line.size(); ++i) {
    std::string bytes;
    for (std::size_t j = 0; j < 16; j += 2) {
      const std::string digits(line.substr(i + j, 2));
      if (!std::isxdigit(static_cast<unsigned char>(digits[0])) ||
          !std::isxdigit(static_cast<unsigned char>(digits[1])))
        break;
      bytes.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
    }
    if (bytes.size() == 8) values.push_back(bytes);
  }
  return values;
}

TEST(Secrets, NoLogLineOfTheWholeLoginHoldsThePrivateValueTheSecretOrTheDigest) {
  auto registry = std::make_shared<devserver::LoginRegistry>();
  devserver::LoginServer login(registry);
  devserver::GameServer game(registry);
  ASSERT_TRUE(login.Start());
  ASSERT_TRUE(game.Start());
  framework::GameUrl url;
  url.AccountHost = "127.0.0.1";
  url.AccountPort = std::to_string(login.Port());
  url.GamePort = std::to_string(game.Port());
  auto& session = framework::Session::Instance();
  session.SetCurGameUrl(url);
  session.SetGameHost("127.0.0.1");
  session.SetVersion(0);

  engine::LogCapture log;  // every level: information is the most verbose
  auto context = net::NetContext::Create();
  nettest::EventLog events;
  events.Attach(*context);
  nettest::CurrentQueue queue;
  context->ConnectLoginServer();
  ASSERT_TRUE(events.WaitForCount(1));
  context->DoAuth("dev1|hero");
  ASSERT_TRUE(events.WaitForCount(2));
  ASSERT_TRUE(game.Log().WaitFor("game: auth accepted: user dev1 subid 10001 index 1 player hero", 2s));
  context->Shutdown();

  const std::string secret = session.Secret();
  ASSERT_EQ(secret.size(), 8u);
  // The client's public value is in the log ("encodeExchangeKey:"); its private value is whatever 8
  // bytes give that public value.
  std::string clientPublic;
  for (const auto& text : log.Texts(engine::LogLevel::Info))
    if (text.rfind("encodeExchangeKey:", 0) == 0) clientPublic = Crypt::Base64Decode(text.substr(18));
  ASSERT_EQ(clientPublic.size(), 8u);
  const std::string signedText = Crypt::Base64Encode("dev1") + "@" + Crypt::Base64Encode("TapTap") + "#" +
                                 Crypt::Base64Encode(session.Subid()) + ":1";
  const std::string digest = Crypt::Hmac64(Crypt::hashKey(signedText), secret);

  const auto entries = log.Entries();
  ASSERT_GT(entries.size(), 5u);
  for (const auto& entry : entries) {
    const std::string& line = entry.text;
    for (const std::string& value : EightByteValuesIn(line)) {
      EXPECT_NE(Crypt::DhExchange(value), clientPublic) << "private value in: " << line;
      EXPECT_NE(value, secret) << "secret in: " << line;
      EXPECT_NE(value, digest) << "authentication digest in: " << line;
    }
    EXPECT_EQ(Lower(line).find(Hex(secret)), std::string::npos) << line;
    EXPECT_EQ(line.find(signedText), std::string::npos) << "signed line in: " << line;
  }
}

}  // namespace
