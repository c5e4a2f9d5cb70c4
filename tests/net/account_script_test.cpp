// Scripts reach the account service through NetTool: the replies and failures of the account requests,
// the device identifier each log-in path leaves, and the version loading's event 15001.

#include <gtest/gtest.h>

#include "devserver/account_server.h"
#include "engine/application.h"
#include "framework/settings.h"
#include "net/u3d_util.h"
#include "script_fixture.h"
#include "support/temp_dir.h"

namespace {

using devserver::AccountServer;
using nettest::ScriptFlowTest;
using Lines = std::vector<std::string>;

// Points the process-wide settings at a substitute account service for one test.
class AccountScriptTest : public ScriptFlowTest {
 protected:
  // Settings::Current() is shared by the whole process, so the copy is taken before StartAccount
  // changes the port and key file, and the destructor puts it back for later tests.
  AccountScriptTest() : saved_(framework::Settings::Current()) {}
  ~AccountScriptTest() override { framework::Settings::Current() = saved_; }

  // Returns void because ASSERT_TRUE needs that; a failure ends this helper but not the calling
  // test. A second call replaces the service, and the settings then follow the new port and key.
  void StartAccount(AccountServer::Options options = {}) {
    account_ = std::make_unique<AccountServer>(std::move(options));
    ASSERT_TRUE(account_->Start());
    versionJson_ =
        AccountServer::MakeVersionInfo("0.0.0.12", "127.0.0.1", 1, "127.0.0.1", 2, "http://127.0.0.1:3");
    account_->SetVersionInfo(versionJson_);
    const std::string keyFile = (dir_ / "account.pem").string();
    ASSERT_TRUE(account_->WritePrivateKeyPem(keyFile));
    framework::Settings::Current().accountPort = account_->Port();
    framework::Settings::Current().rsaPrivateKeyFile = keyFile;
  }

  static std::string VersionScript() {
    return R"(
function awake() NetTool.LoadVersion() note('asked') end
function gameEvent(id, object, text) if id == 15001 then note('version', text) end end
)";
  }

  framework::Settings saved_;
  testsupport::TempDir dir_;
  std::unique_ptr<AccountServer> account_;
  std::string versionJson_;
};

TEST_F(AccountScriptTest, AccountRequestsReturnTheReplyOrNilAndTheReason) {
  engine_->Application().SetPlatform(engine::PlatformKind::OSXPlayer);
  StartAccount();
  BuildScene(R"(
function awake()
  note('login', NetTool.Login('dev1', 'pw'))
  note('code', NetTool.GetVerificationCode('dev2'))
  note('forget', NetTool.ForgetPassword('dev3', 'pw', '11'))
  note('register', NetTool.MobileRegister('dev4', 'pw', '22'))
  NetTool.ChannelLogin('tap-user')
  note('channel', U3DUtil.GetDeviceID())
  NetTool.VisitorLogin()
  note('visitor', U3DUtil.GetDeviceID())
end
)");
  EXPECT_EQ(Journal(),
            (Lines{"login token-dev1", "code code sent to dev2", "forget ForgetPassword done for dev3",
                   "register MobileRegister done for dev4", "channel tap-user", "visitor test112"}));
  // Six calls but four requests: ChannelLogin and VisitorLogin do not reach the service. The other
  // calls return their reply directly, so requests stand in script order and index 1 is
  // GetVerificationCode.
  EXPECT_EQ(account_->Requests().size(), 4u);
  EXPECT_EQ(account_->Requests()[1].fieldsLine, "ZGV2Mg==");  // dev2

  account_->Stop();
  // The settings still name the port where nothing listens now. A failure gives nil and the
  // reason, and tostring turns the nil into text for the journal.
  Env().Run("local text, why = NetTool.Login('dev1', 'pw') note('failed', tostring(text), why)", "failure");
  EXPECT_EQ(Journal().back(), "failed nil connect: Connection refused");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "connect error!"));
}

TEST_F(AccountScriptTest, TheVersionRecordArrivesAsEvent15001OnALaterFrame) {
  engine_->Application().SetPlatform(engine::PlatformKind::WindowsPlayer);
  StartAccount();
  // The identifier is static, so one left by an earlier log-in could otherwise go into the request
  // below, whose third field is expected to be test112.
  net::U3DUtil::SetDeviceID("");
  BuildScene(VersionScript());
  // No version line yet: the event is not raised inside LoadVersion but needs further frames.
  EXPECT_EQ(Journal(), Lines{"asked"});
  ASSERT_TRUE(WaitForJournal(2, 10));
  EXPECT_EQ(Journal(), (Lines{"asked", "version " + versionJson_}));
  // Windows#TapTap#test112#Vellandor_0_0_1#0.0.0.12
  ASSERT_EQ(account_->Requests().size(), 1u);
  EXPECT_EQ(account_->Requests()[0].fieldsLine,
            "V2luZG93cyNUYXBUYXAjdGVzdDExMiNWZWxsYW5kb3JfMF8wXzEjMC4wLjAuMTI=");
}

TEST_F(AccountScriptTest, ARefusalRaisesAnEmptyTextAndShortRepliesAndFailuresRaiseNothing) {
  StartAccount({.versionCode = "503"});
  BuildScene(VersionScript());
  ASSERT_TRUE(WaitForJournal(2, 10));
  EXPECT_EQ(Journal(), (Lines{"asked", "version "}));

  // The scene and its gameEvent stay from above, so an event raised by either of the next two
  // loads would add a third line.
  StartAccount({.rawReply = "200 \n"});
  Env().Run("NetTool.LoadVersion()", "short");
  account_->Stop();
  Env().Run("NetTool.LoadVersion()", "failed");
  // A third line must not come, so this wait is meant to run out; the log lines then tell the two
  // silent cases apart.
  EXPECT_FALSE(WaitForJournal(3, 10));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "version reply too short: 0 characters"));
  EXPECT_TRUE(
      log_.Contains(engine::LogLevel::Error, "account service VersionInfo: connect: Connection refused"));
}

}  // namespace
