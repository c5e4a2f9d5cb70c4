// The account service client against the substitute service on loopback: the exact request lines, the
// reply texts, the version reply's chunks (decrypted with the key file the service wrote), refusals and
// every way a reply can fail.

#include <gtest/gtest.h>

#include "devserver/account_server.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "framework/settings.h"
#include "framework/version_info.h"
#include "net/tcp_login.h"
#include "net/u3d_util.h"
#include "raw_server.h"
#include "support/temp_dir.h"

namespace {

using devserver::AccountServer;
using net::ServiceResult;
using net::TcpLogin;
using Status = ServiceResult::Status;

// A closed loopback port: bound once, then released.
std::uint16_t ClosedPort() {
  AccountServer probe;
  EXPECT_TRUE(probe.Start());
  const std::uint16_t port = probe.Port();
  probe.Stop();
  return port;
}

class AccountServiceTest : public ::testing::Test {
 protected:
  void Start(AccountServer::Options options = {}) {
    server_ = std::make_unique<AccountServer>(std::move(options));
    ASSERT_TRUE(server_->Start());
    versionJson_ = AccountServer::MakeVersionInfo("0.0.0.12", "127.0.0.1", 18001, "127.0.0.1", 18002,
                                                  "http://127.0.0.1:18003");
    server_->SetVersionInfo(versionJson_);
    const std::string keyFile = (dir_ / "account.pem").string();
    ASSERT_TRUE(server_->WritePrivateKeyPem(keyFile));
    settings_.accountPort = server_->Port();
    settings_.rsaPrivateKeyFile = keyFile;
    net::U3DUtil::SetDeviceID("dev1");
  }
  ServiceResult Version() {
    return TcpLogin(settings_).GetVersionInfo("Android", "TapTap", "dev1", "Vellandor_0_0_1");
  }

  testsupport::TempDir dir_;
  engine::LogCapture log_;
  framework::Settings settings_;
  std::unique_ptr<AccountServer> server_;
  std::string versionJson_;
};

TEST(TcpLoginTest, RequestLinesAreTheNameAndBase64OfTheFields) {
  EXPECT_EQ(TcpLogin::RequestLines("Login", {"dev1", "pw", "TapTap"}), "Login\nZGV2MSNwdyNUYXBUYXA=\n");
  EXPECT_EQ(TcpLogin::RequestLines("VerificationCode", {"dev1"}), "VerificationCode\nZGV2MQ==\n");
  EXPECT_EQ(TcpLogin::RequestLines("X", {}), "X\n\n");
}

TEST_F(AccountServiceTest, AccountRequestsSendTheirExactLinesAndReturnTheTextAfterTheStatus) {
  Start();
  struct Case {
    std::function<ServiceResult(TcpLogin&)> call;
    std::string name, fieldsLine, reply;
  };
  const std::vector<Case> cases = {
      {[](TcpLogin& t) { return t.Login("pw"); }, "Login", "ZGV2MSNwdyNUYXBUYXA=", "token-dev1"},
      {[](TcpLogin& t) { return t.ForgetPassword("newpw", "1234"); }, "ForgetPassword",
       "ZGV2MSNuZXdwdyMxMjM0I1RhcFRhcA==", "ForgetPassword done for dev1"},
      {[](TcpLogin& t) { return t.MobileRegister("pw2", "5678"); }, "MobileRegister",
       "ZGV2MSNwdzIjNTY3OCNUYXBUYXA=", "MobileRegister done for dev1"},
      {[](TcpLogin& t) { return t.GetVerificationCode(); }, "VerificationCode",
       "ZGV2MQ==", "code sent to dev1"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TcpLogin request(settings_);
    EXPECT_EQ(cases[i].call(request), (ServiceResult{Status::Reply, cases[i].reply})) << cases[i].name;
    ASSERT_EQ(server_->Requests().size(), i + 1);
    EXPECT_EQ(server_->Requests()[i].name, cases[i].name);
    EXPECT_EQ(server_->Requests()[i].fieldsLine, cases[i].fieldsLine);
  }
  EXPECT_EQ(log_.Count(engine::LogLevel::Info, "begin connect：" + std::to_string(server_->Port())), 4u);
  // The password never reaches the log, in the clear or encoded.
  for (const auto& entry : log_.Entries()) {
    EXPECT_EQ(entry.text.find("newpw"), std::string::npos) << entry.text;
    EXPECT_EQ(entry.text.find("ZGV2MSNuZXdwdyMxMjM0I1RhcFRhcA"), std::string::npos) << entry.text;
  }
}

TEST_F(AccountServiceTest, AnAccountReplyIsNotJudgedByItsCode) {
  Start({.accountCode = "401"});
  EXPECT_EQ(TcpLogin(settings_).Login("pw"), (ServiceResult{Status::Reply, "Login refused"}));
}

TEST_F(AccountServiceTest, TheVersionReplyIsDecryptedAndJoinedHoweverItArrives) {
  for (bool oneSend : {false, true}) {
    for (bool oneByte : {false, true}) {
      Start({.oneSend = oneSend});
      server_->GetFaults().oneByteChunks = oneByte;
      const ServiceResult result = Version();
      EXPECT_EQ(result, (ServiceResult{Status::Reply, versionJson_})) << oneSend << oneByte;
      ASSERT_EQ(server_->Requests().size(), 1u);
      EXPECT_EQ(server_->Requests()[0].name, "VersionInfo");
      EXPECT_EQ(server_->Requests()[0].fieldsLine,
                "QW5kcm9pZCNUYXBUYXAjZGV2MSNWZWxsYW5kb3JfMF8wXzEjMC4wLjAuMTI=");
    }
  }
  // The first chunk ended inside "成功" (after its first byte): only the joined bytes make the text.
  const std::size_t first = versionJson_.find("成") + 1;
  const std::size_t chunks =
      1 + (versionJson_.size() - first + AccountServer::kChunkBytes - 1) / AccountServer::kChunkBytes;
  EXPECT_TRUE(server_->Log().Contains("account: version sent in " + std::to_string(chunks) + " chunks"));
  auto info = framework::VersionInfo::Parse(Version().text);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->ErrorMsg, "成功");
  EXPECT_EQ(info->root_version_id, "0.0.0.12");
  auto url = info->GameUrlRecord(1);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->AccountPort, "18001");
  EXPECT_EQ(url->CdnUrl, "http://127.0.0.1:18003");
  EXPECT_FALSE(info->GameUrlRecord(2));
}

TEST_F(AccountServiceTest, AnEndLineAloneGivesAnEmptyText) {
  Start({.rawReply = "200 \n"});
  EXPECT_EQ(Version(), (ServiceResult{Status::Reply, ""}));
}

TEST_F(AccountServiceTest, ARefusedVersionRequestIsToldApartFromAReply) {
  Start({.versionCode = "503"});
  EXPECT_EQ(Version(), (ServiceResult{Status::Refused, "503 VersionInfo refused"}));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning,
                            "account service VersionInfo refused: 503 VersionInfo refused"));
}

TEST_F(AccountServiceTest, BrokenRepliesFailTheRequest) {
  struct Case {
    AccountServer::Options options;
    std::size_t closeAfter;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{.rawReply = "200\n"}, 0, "reply line shorter than four characters"},
      {{.rawReply = "20\n200 \n"}, 0, "reply line shorter than four characters"},
      {{.rawReply = "200 partial"}, 0, "the service closed the connection before the reply was complete"},
      {{}, 40, "the service closed the connection before the reply was complete"},
      {{.floodBytes = TcpLogin::kMaxReplyBytes + 1}, 0, "reply longer than 1048576 bytes"},
      {{.rawReply = "200 bm90IGEgYmxvY2s=\n200 \n"}, 0, "version chunk 1 cannot be decrypted"},
  };
  for (const auto& c : cases) {
    Start(c.options);
    server_->GetFaults().closeAfterBytes = c.closeAfter;
    EXPECT_EQ(Version(), (ServiceResult{Status::Failed, c.reason}));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "account service VersionInfo: " + c.reason));
  }
  // The account requests read by the same rules.
  Start({.rawReply = "200\n"});
  EXPECT_EQ(TcpLogin(settings_).Login("pw"),
            (ServiceResult{Status::Failed, "reply line shorter than four characters"}));
}

TEST_F(AccountServiceTest, AKeyThatCannotBeReadFailsTheVersionRequest) {
  Start();
  const std::string badKey = (dir_ / "bad.pem").string();
  std::FILE* file = std::fopen(badKey.c_str(), "wb");
  std::fputs("-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n", file);
  std::fclose(file);
  settings_.rsaPrivateKeyFile = badKey;
  EXPECT_EQ(Version(), (ServiceResult{Status::Failed, "version chunk 1 cannot be decrypted"}));
  settings_.rsaPrivateKeyFile.clear();
  EXPECT_EQ(Version(), (ServiceResult{Status::Failed, "version chunk 1 cannot be decrypted"}));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "settings: no rsaPrivateKeyFile set"));
}

TEST_F(AccountServiceTest, AnUnreachableServiceFailsWithConnectError) {
  framework::Settings settings;
  settings.accountPort = ClosedPort();
  const ServiceResult result = TcpLogin(settings).Login("pw");
  EXPECT_EQ(result.status, Status::Failed);
  EXPECT_EQ(result.text, "connect: Connection refused");
  EXPECT_TRUE(
      log_.Contains(engine::LogLevel::Info, "begin connect：" + std::to_string(settings.accountPort)));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "connect error!"));
}

// A hostile service that answers one byte at a time, each well within the time-out, for longer than the
// time-out: the request ends at its one deadline all the same, as a failure, whatever it was waiting for.
TEST(AccountServiceDeadlineTest, AServiceDrippingItsReplyCannotHoldARequestPastItsDeadline) {
  using namespace std::chrono_literals;
  constexpr auto kDeadline = 400ms;
  struct Case {
    const char* what;
    std::string reply;  // dripped at 40 ms a byte: 6 s for 150 bytes
    std::function<ServiceResult(TcpLogin&)> call;
    const char* reason;
  } cases[] = {
      {"version reply", "200 " + std::string(146, 'Q'),
       [](TcpLogin& t) { return t.GetVersionInfo("Android", "TapTap", "dev1", "Vellandor_0_0_1"); },
       "no complete reply within the time-out"},
      {"account reply", "200 " + std::string(146, 't'), [](TcpLogin& t) { return t.Login("pw"); },
       "no complete reply within the time-out"},
      {"silence", "", [](TcpLogin& t) { return t.Login("pw"); }, "no reply within the time-out"},
  };
  for (const Case& c : cases) {
    engine::LogCapture log;
    nettest::RawServer server([&c](nettest::RawPeer& peer) {
      if (!peer.ReadLine() || !peer.ReadLine()) return;
      if (c.reply.empty()) {
        peer.WaitClosed(6s);
        return;
      }
      peer.Drip(c.reply, 40ms);
    });
    framework::Settings settings;
    settings.accountPort = server.Port();
    TcpLogin request(settings, kDeadline);
    const auto start = std::chrono::steady_clock::now();
    const ServiceResult result = c.call(request);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result, (ServiceResult{Status::Failed, c.reason})) << c.what;
    EXPECT_GE(took, kDeadline - 10ms) << c.what;
    // Generous for a loaded machine, and still far below the 6 s the reply would take.
    EXPECT_LT(took, kDeadline + 2500ms) << c.what;
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).back().find("account service "), 0u) << c.what;
    EXPECT_TRUE(log.Texts(engine::LogLevel::Error).back().ends_with(c.reason)) << c.what;
  }
}

}  // namespace
