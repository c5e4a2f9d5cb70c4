// The store login and the anti-addiction bridge against the scripted stand-in SDK: exact log lines,
// what reaches the session, when the application quits, and that the access token never reaches the log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/register.h"
#include "framework/register.h"
#include "framework/settings.h"
#include "lua/channel_addiction.h"
#include "lua/channel_session.h"
#include "lua/channel_taptap.h"
#include "lua/register.h"
#include "lua/store_sdk_standin.h"
#include "lua/taptap_profile.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace lua {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Script = StandInStoreSdk::Script;

// ExpectNoSecretLogged searches for the access token and the MAC key of this text by their literal
// values. Change them together, or that check looks for something that can no longer appear and
// passes for nothing.
constexpr const char* kToken =
    R"({"kid":"k-1","access_token":"secret-access-9f3","token_type":"mac","mac_key":"mk-77","mac_algorithm":"hmac-sha-1"})";

class ChannelTest : public ::testing::Test {
 protected:
  // The engine member already exists when this body runs, and the component types are registered
  // before a test adds its first object.
  ChannelTest() {
    engine::RegisterComponents();
    framework::RegisterComponents();
    RegisterComponents();
  }
  ~ChannelTest() override { StoreSdk::SetCurrent(nullptr); }

  void Install(Script script) {
    sdk_ = std::make_shared<StandInStoreSdk>(std::move(script));
    StoreSdk::SetCurrent(sdk_);
  }
  // An object with the session and the login, as a scene places them.
  ChannelTapTap* AddLogin() {
    engine::GameObject* object = engine::GameObject::Create("Channel");
    // The session is added first, so the login finds it on the same object. The engine owns both;
    // session_ is a plain pointer to the latest session and changes with every AddLogin.
    session_ = object->AddComponent<ChannelSession>();
    return object->AddComponent<ChannelTapTap>();
  }
  // Every line written, of any level.
  std::vector<std::string> Lines() const {
    // Levels are mixed on purpose: the tests compare the order of lines across info and error, and
    // a secret must not show up at any level.
    std::vector<std::string> lines;
    for (const auto& entry : capture_.Entries())
      lines.push_back(entry.text);
    return lines;
  }
  void ExpectNoSecretLogged() const {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(sdk_);
    for (const std::string& line : Lines()) {
      EXPECT_THAT(line, Not(HasSubstr("secret-access-9f3")));
      EXPECT_THAT(line, Not(HasSubstr("mk-77")));
      // The empty check is needed because every line contains the empty string, so without it the
      // expectation would fail whenever no token had been handed out.
      if (!sdk_->LastAccessToken().empty()) EXPECT_THAT(line, Not(HasSubstr(sdk_->LastAccessToken())));
    }
  }

  // The order of the members matters: the capture is built after the engine and destroyed before
  // it, so lines written while the engine is set up or torn down are not in Lines().
  engine::Engine engine_;
  std::shared_ptr<StandInStoreSdk> sdk_;
  ChannelSession* session_ = nullptr;
  engine::LogCapture capture_;
};

// Login only starts the work. The first frame takes up the token and asks for the profile, the
// second takes up the profile and fills the session, so InitSuccess turns true after two steps.
TEST_F(ChannelTest, ALoginFillsTheSessionFromTheProfileOnLaterFrames) {
  Script script;
  script.accessTokenJson = kToken;
  script.profileJson = R"({"name":"Lin","avatar":"https://a/p.png","openid":"o","unionid":"u"})";
  Install(script);
  ChannelTapTap* login = AddLogin();
  login->Init();
  login->Login();
  EXPECT_FALSE(login->InitSuccess());  // returns at once
  engine_.Step();
  EXPECT_FALSE(login->InitSuccess());
  engine_.Step();
  EXPECT_TRUE(login->InitSuccess());
  // The device ID is the unionid, an underscore and the openid: "u" and "o" give "u_o".
  EXPECT_EQ(session_->GetDeviceID(), "u_o");
  EXPECT_EQ(session_->GetUserName(), "Lin");
  EXPECT_EQ(session_->GetAvatar(), "https://a/p.png");
  // The token is logged only as its fingerprint, while the profile is logged word for word.
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "TapTap 登录成功 accessToken: " + ChannelTapTap::Fingerprint(kToken),
                         std::string("TapTap 登录成功 profile: ") + script.profileJson,
                     }));
  EXPECT_THAT(sdk_->Calls(), ElementsAre("InitLogin Hb3tYeRo8MnVcW1pAz", "Login", "FetchProfile"));
  ExpectNoSecretLogged();
}

TEST_F(ChannelTest, TheFingerprintIsShortAndStable) {
  EXPECT_EQ(ChannelTapTap::Fingerprint("abc"), "sha256:ba7816bf");  // SHA-256 of "abc" begins ba7816bf
  // "sha256:" has 7 characters and 8 hex digits follow, 15 in all, however long the token is.
  EXPECT_EQ(ChannelTapTap::Fingerprint(kToken).size(), 15u);
}

TEST_F(ChannelTest, TheClientIdentifierIsTheSetting) {
  Install({});
  auto& settings = framework::Settings::Current();
  const std::string saved = settings.storeClientId;
  settings.storeClientId = "other-client";
  AddLogin()->Init();
  auto* addiction = engine::GameObject::Create("Kit")->AddComponent<ChannelAddiction>();
  // The setting is restored before addiction->Init(), yet that call still sends "other-client":
  // the component took its identifier when it was added and does not read the setting again. The
  // restore matters because the settings are shared with the other tests.
  settings.storeClientId = saved;
  EXPECT_EQ(addiction->gameIdentifier, "other-client");
  addiction->Init();
  EXPECT_THAT(sdk_->Calls(), ElementsAre("InitLogin other-client", "InitAntiAddiction other-client 1 1 0"));
}

// A cancelled login is logged with its code and requests a quit. The flow still goes on to the
// profile, which fails because nobody is signed in, so that line comes after the quit line.
TEST_F(ChannelTest, ACancelledLoginLogsQuitsAndNeverSucceeds) {
  Script script;
  script.login = Script::Login::Cancel;
  Install(script);
  ChannelTapTap* login = AddLogin();
  login->Login();
  for (int i = 0; i < 4; ++i)
    engine_.Step();
  EXPECT_FALSE(login->InitSuccess());
  EXPECT_TRUE(engine_.QuitRequested());
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "encounter exception:80002 message:login cancelled by the player",
                         "登录取消",
                         "application quit, exit code 0",
                         "TapTap profile fetch failed: no player is signed in",
                     }));
  EXPECT_EQ(session_->GetDeviceID(), "");
}

// A failure that carries an SDK code is logged with code and message; any other leaves just the
// later profile line. Unlike a cancel, neither requests a quit.
TEST_F(ChannelTest, OtherLoginFailuresAreLoggedOnlyWhenTheSdkNamesThem) {
  struct Case {
    Script::Login kind;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {Script::Login::SdkFailure,
       {"encounter exception:40001 message:network down",
        "TapTap profile fetch failed: no player is signed in"}},
      {Script::Login::OtherFailure, {"TapTap profile fetch failed: no player is signed in"}},
  };
  for (const Case& c : cases) {
    // The logins of earlier cases live on in the same engine, so the capture is emptied and each
    // case sees only its own lines.
    capture_.Clear();
    Script script;
    script.login = c.kind;
    script.failureCode = 40001;
    script.failureMessage = "network down";
    Install(script);
    ChannelTapTap* login = AddLogin();
    login->Login();
    engine_.Step();
    engine_.Step();
    EXPECT_FALSE(login->InitSuccess());
    EXPECT_FALSE(engine_.QuitRequested());
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(ChannelTest, AFailedOrUnreadableProfileLeavesTheLoginIncomplete) {
  struct Case {
    bool fails;
    std::string profile;
    std::string error;
  };
  // A failed fetch, valid JSON that is no object, a key of the wrong type and broken JSON each
  // have their own error text. One wrong key is enough to refuse the whole profile, so the session
  // keeps no part of it.
  const Case cases[] = {
      {true, "", "TapTap profile fetch failed: the profile could not be fetched"},
      {false, "[1, 2]", "TapTap profile unreadable: not a JSON object"},
      {false, R"({"name": 7})", "TapTap profile unreadable: name is not a text"},
      {false, "{", "TapTap profile unreadable: not JSON"},
  };
  for (const Case& c : cases) {
    capture_.Clear();
    Script script;
    script.accessTokenJson = kToken;
    script.profileFails = c.fails;
    script.profileJson = c.profile;
    Install(script);
    ChannelTapTap* login = AddLogin();
    login->Login();
    engine_.Step();
    engine_.Step();
    EXPECT_FALSE(login->InitSuccess()) << c.profile;
    EXPECT_EQ(capture_.Texts(engine::LogLevel::Error), std::vector<std::string>{c.error});
    EXPECT_EQ(session_->GetDeviceID(), "");
    ExpectNoSecretLogged();
  }
}

// Missing keys are not an error and read as empty, and an unknown key such as "extra" is ignored;
// only a key of the wrong type makes a profile unreadable.
TEST_F(ChannelTest, AProfileWithoutSomeKeysLeavesThemEmpty) {
  std::string error;
  auto profile = TapTapPropfile::FromJson(R"({"openid":"o","extra":1})", error);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->openid, "o");
  EXPECT_EQ(profile->unionid, "");
  EXPECT_EQ(profile->name, "");
}

// StartupSuccess reports that startup was asked for, not how it ended. The codes wait for the next
// frame, which handles all six in the order given.
TEST_F(ChannelTest, StartupIsReportedAtOnceAndEachCodeIsActedOnTheNextFrame) {
  Script script;
  script.addictionCodes = {500, 1000, 1001, 1030, 1095, 4242};
  script.addictionErrors = {"the kit failed"};
  Install(script);
  auto* addiction = engine::GameObject::Create("Kit")->AddComponent<ChannelAddiction>();
  EXPECT_EQ(addiction->gameIdentifier, "Hb3tYeRo8MnVcW1pAz");
  EXPECT_FALSE(addiction->StartupSuccess());
  addiction->Init();
  addiction->Startup("u_o");
  EXPECT_TRUE(addiction->StartupSuccess());  // before the kit's results are taken up
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  engine_.Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Code is:500", "玩家登录后判断当前玩家可以进行游戏", "Code is:1000", "退出账号",
                         "Code is:1001", "点击切换账号按钮", "Code is:1030", "未成年玩家当前无法进行游戏",
                         "Code is:1095", "未成年允许游戏弹窗", "Code is:4242",  // unlisted: only logged
                     }));
  // EnterGame appears once, for code 500, which lets the player in; the other codes make no
  // further call to the SDK.
  EXPECT_THAT(sdk_->Calls(), ElementsAre("InitAntiAddiction Hb3tYeRo8MnVcW1pAz 1 1 0",
                                         "StartupAntiAddiction 0 u_o", "EnterGame"));
  // Logging out (1000), switching account (1001) and being kept out as a minor (1030) are only
  // logged; none of them ends the application.
  EXPECT_FALSE(engine_.QuitRequested());
}

// Code 9002 means that the player closed the real-name window, and it requests a quit as soon as
// it is taken up.
TEST_F(ChannelTest, ClosingTheIdentityWindowQuits) {
  Script script;
  script.addictionCodes = {9002};
  Install(script);
  auto* addiction = engine::GameObject::Create("Kit")->AddComponent<ChannelAddiction>();
  addiction->Init();
  addiction->Startup("u_o");
  engine_.Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Code is:9002", "实名过程中点击了关闭实名窗",
                                               "application quit, exit code 0"}));
  EXPECT_TRUE(engine_.QuitRequested());
}

TEST_F(ChannelTest, QuittingLogsOutOfBothAndDestroyingWithoutQuittingDoesNot) {
  Install({});
  ChannelTapTap* login = AddLogin();
  auto* addiction = engine::GameObject::Create("Kit")->AddComponent<ChannelAddiction>();
  login->Init();
  addiction->Init();
  engine::GameObject* spare = engine::GameObject::Create("Spare");
  spare->AddComponent<ChannelTapTap>();
  spare->AddComponent<ChannelAddiction>();
  // Destroying an object during play must not sign the player out, so the calls below still show
  // just the two Inits.
  engine::Destroy(spare);
  engine_.Step();
  EXPECT_THAT(sdk_->Calls(),
              ElementsAre("InitLogin Hb3tYeRo8MnVcW1pAz", "InitAntiAddiction Hb3tYeRo8MnVcW1pAz 1 1 0"));
  // Quit has to come before DestroyAll, for the components log out only when the application is
  // ending. The login goes first; the kit then leaves the game before it logs out.
  engine_.Quit();
  engine_.DestroyAll();
  EXPECT_THAT(sdk_->Calls(),
              ElementsAre("InitLogin Hb3tYeRo8MnVcW1pAz", "InitAntiAddiction Hb3tYeRo8MnVcW1pAz 1 1 0",
                          "LogoutLogin", "LeaveGame", "LogoutAntiAddiction"));
}

TEST_F(ChannelTest, ScriptsDriveTheLoginAndReadTheSession) {
  Install({});
  AddLogin();
  engine::GameObject::Create("Kit")->AddComponent<ChannelAddiction>();
  auto& env = script::MainEnv::Get();
  // login and kit are Lua globals on purpose: the later Run and Evaluate calls use the same
  // environment and find them there.
  env.Run(R"(
    login = GameObject.Find('Channel'):GetComponent('ChannelTapTap')
    login:Init()
    login:Login()
    kit = GameObject.Find('Kit'):GetComponent('ChannelAddiction')
    assert(kit.gameIdentifier == 'Hb3tYeRo8MnVcW1pAz' and kit.useTimeLimit and not kit.showSwitchAccount)
  )",
          "test");
  engine_.Step();
  engine_.Step();
  EXPECT_TRUE(env.Evaluate<bool>("return login:InitSuccess() and login.loginOK"));
  EXPECT_EQ(env.Evaluate<std::string>(
                "return GameObject.Find('Channel'):GetComponent('ChannelSession'):GetDeviceID()"),
            "u_o");
  // loginOK can be read from a script but not written: the assignment raises an error, so pcall
  // returns false.
  EXPECT_FALSE(env.Evaluate<bool>("return pcall(function() login.loginOK = false end)"));
  env.Run("kit:Init() kit:Startup(GameObject.Find('Channel'):GetComponent('ChannelSession'):GetDeviceID())",
          "test");
  EXPECT_TRUE(env.Evaluate<bool>("return kit:StartupSuccess()"));
  ExpectNoSecretLogged();
}

TEST_F(ChannelTest, TheStandInReadsItsOutcomesFromTheSetting) {
  struct Case {
    const char* text;
    bool ok;
    Script::Login login;
    int code;
    bool profileFails;
    std::vector<int> codes;
  };
  // Words are separated by spaces, and extra spaces do no harm. What is left out keeps its
  // default: a successful login, a working profile and the single code 500. "codes=" with nothing
  // after it means no codes at all, whereas an unknown key, an unknown value or a missing number
  // refuses the whole text.
  const Case cases[] = {
      {"", true, Script::Login::Success, 0, false, {500}},
      {"login=cancel profile=fail", true, Script::Login::Cancel, 0, true, {500}},
      {" login=fail:40001  codes=1030,9002 ", true, Script::Login::SdkFailure, 40001, false, {1030, 9002}},
      {"login=error codes=", true, Script::Login::OtherFailure, 0, false, {}},
      {"login=maybe", false},
      {"codes=5,x", false},
      {"profile", false},
      {"color=red", false},
      {"login=fail:", false},
  };
  for (const Case& c : cases) {
    std::string error;
    auto script = StandInStoreSdk::ParseScript(c.text, error);
    ASSERT_EQ(script.has_value(), c.ok) << c.text;
    // A refused text yields no script, so the remaining columns of those rows are never compared.
    if (!script) continue;
    EXPECT_EQ(script->login, c.login) << c.text;
    EXPECT_EQ(script->failureCode, c.code) << c.text;
    EXPECT_EQ(script->profileFails, c.profileFails) << c.text;
    EXPECT_EQ(script->addictionCodes, c.codes) << c.text;
  }

  auto& settings = framework::Settings::Current();
  settings.storeStandIn = "login=cancel";
  StoreSdk::SetCurrent(nullptr);
  ChannelTapTap* login = AddLogin();
  login->Login();
  engine_.Step();
  settings.storeStandIn = "login=sometimes";
  StoreSdk::SetCurrent(nullptr);
  StoreSdk::Current();
  // The settings outlive this test, so the text is cleared for those that follow.
  settings.storeStandIn.clear();
  EXPECT_TRUE(capture_.Contains(engine::LogLevel::Info, "登录取消"));
  EXPECT_TRUE(capture_.Contains(
      engine::LogLevel::Error,
      "settings storeStandIn: cannot read 'login=sometimes'; the stand-in answers as by default"));
}

}  // namespace
}  // namespace lua
