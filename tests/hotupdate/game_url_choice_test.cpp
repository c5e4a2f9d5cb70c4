// The version check and the server choice: the version panel for a different root version, and the
// timing of the five server sets against loopback servers whose answer times the test sets by stepping
// the engine's clock while an answer is held.

#include <gmock/gmock.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "download_fixture.h"
#include "engine/button.h"
#include "engine/clipboard.h"
#include "engine/text.h"
#include "lua/clipboard_tool.h"
#include "support/http_test_server.h"

namespace {

using ::testing::ElementsAre;
using testsupport::HttpTestServer;

// The servers count and hold requests by this path, which is the one the client asks each
// candidate for when timing it.
const std::string kManifestPath = "/AssetBundles/Android/Android";

// Returns one server set as JSON text. VersionJson stores it as a string inside the reply, so the
// client has to parse twice, and a test can put "" or broken JSON in its place.
std::string GameUrlJson(const std::string& cdnUrl) {
  nlohmann::json url = {{"GameHost", "127.0.0.1"}, {"GamePort", "1"}, {"CdnUrl", cdnUrl}};
  return url.dump();
}

std::string VersionJson(const std::string& root, const std::vector<std::string>& gameUrls) {
  nlohmann::json reply = {{"root_version_id", root}, {"appUrl", "https://example.invalid/app.apk"}};
  // The reply's keys count from 1: gameUrls[0] becomes gameUrl1.
  for (std::size_t i = 0; i < gameUrls.size(); ++i)
    reply["gameUrl" + std::to_string(i + 1)] = gameUrls[i];
  return reply.dump();
}

class GameUrlChoiceTest : public testsupport::DownloadFixture {
 protected:
  std::string Text(const std::string& path) {
    return tool_->VersionPanel()->FindChild(path)->GetComponent<engine::Text>()->text;
  }
  // Polls the transfers without a frame until the channel holds a result.
  void AwaitResultWithoutFrames() {
    // Transfers move forward here while the engine's clock stands still, because Step is not
    // called. Real network time therefore never enters the measured answer times. The 500 rounds
    // keep a lost answer from hanging the test.
    for (int i = 0; i < 500 && !tool_->isDownLoadFinish(); ++i) {
      engine::WebRequestService::Instance().Wait(10);
      engine::WebRequestService::Instance().Poll();
    }
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on with its next
    // line.
    ASSERT_TRUE(tool_->isDownLoadFinish());
  }
  void AwaitRequestWithoutFrames(const HttpTestServer& server) {
    for (int i = 0; i < 500 && server.RequestCount(kManifestPath) == 0; ++i) {
      engine::WebRequestService::Instance().Wait(10);
      engine::WebRequestService::Instance().Poll();
    }
    // Exactly one request is required, so a candidate asked twice fails here.
    ASSERT_EQ(server.RequestCount(kManifestPath), 1);
  }
  // The candidate answers after `seconds` of game time.
  void Answer(HttpTestServer& server, double seconds) {
    // The order carries the measurement. The request must have arrived before it is released, and
    // the result must be waiting before the clock moves. The single Step then both adds the chosen
    // seconds and lets the tool see the result, so Answer(first, 0.8) is timed as 0.8 s.
    AwaitRequestWithoutFrames(server);
    server.Release(kManifestPath);
    AwaitResultWithoutFrames();
    engine_.Step(seconds);
  }
};

// The fixture is already a test class through DownloadFixture, so only the parameter interface is
// added and not TestWithParam, which would bring in a second Test base.
class VersionPanelTest : public GameUrlChoiceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VersionPanelTest, ARootVersionOtherThanTheClientsShowsThePanelAndTimesNothing) {
  HttpTestServer server;
  server.Serve(kManifestPath, 200, "m");
  tool_->GetGameObject()->AddComponent<lua::ClipboardTool>();
  ASSERT_FALSE(tool_->VersionPanel()->ActiveSelf());
  tool_->ChooseGameUrl(VersionJson(GetParam(), {GameUrlJson(server.Url(""))}));
  // Several frames pass so that a timing request, if one were started, would have had time to go
  // out before the count of zero is checked.
  StepFrames(5);
  EXPECT_EQ(server.RequestCount(kManifestPath), 0);
  ASSERT_TRUE(tool_->VersionPanel()->ActiveSelf());
  EXPECT_EQ(Text("bg/newVersion"), GetParam());
  EXPECT_EQ(Text("bg/currVersion"), "0.0.0.12");
  EXPECT_EQ(Text("bg/AppUrl"), "https://example.invalid/app.apk");

  tool_->VersionPanel()->FindChild("bg/CopyBtn")->GetComponent<engine::Button>()->Click();
  EXPECT_EQ(engine::Clipboard::Get(), "https://example.invalid/app.apk");
  EXPECT_TRUE(
      log_.Contains(engine::LogLevel::Info, "clipboard tool copied: https://example.invalid/app.apk"));

  tool_->VersionPanel()->FindChild("bg/CloseBtn")->GetComponent<engine::Button>()->Click();
  // The panel is looked up again only after one more frame has run since the click.
  engine_.Step();
  EXPECT_EQ(tool_->VersionPanel(), nullptr);
  EXPECT_TRUE(engine_.Application().QuitRequested());
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionPanelTest,
                         ::testing::Values("0.0.0.13", "0.0.0.11", "0.0.0.120", "0.0.12", "0.0.0.12 "));

// The candidates are timed one after another. The limit starts at 4 and is 1 from the second
// candidate on, once the first has answered in 0.8. The second and third both take 0.35, and on
// this tie the earlier one is kept.
TEST_F(GameUrlChoiceTest, TimesOf800And350And350ChooseTheSecondWithLimitsOf4Then1) {
  HttpTestServer first, second, third;
  for (auto* server : {&first, &second, &third})
    server->Serve(kManifestPath, HttpTestServer::Answer{.status = 200, .body = "manifest", .held = true});
  std::string refused;
  {
    // The server lives only inside this block. Once it is destroyed its address has no listener,
    // which gives a candidate that refuses the connection.
    HttpTestServer closed;
    refused = closed.Url("");
  }
  tool_->ChooseGameUrl(VersionJson("0.0.0.12", {GameUrlJson(first.Url("")), GameUrlJson(second.Url("")),
                                                GameUrlJson(third.Url("")), GameUrlJson(refused), ""}));
  Answer(first, 0.8);
  Answer(second, 0.35);
  Answer(third, 0.35);
  AwaitResultWithoutFrames();  // the refused one
  // One more frame lets the tool take in the refused result and finish with the empty fifth entry,
  // which still has its place in the list of limits.
  engine_.Step();
  EXPECT_THAT(tool_->PingLimits(), ElementsAre(4, 1, 1, 1, 1));
  EXPECT_FALSE(tool_->PingFailed());
  auto chosen = framework::Session::Instance().CurGameUrl();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->CdnUrl, second.Url(""));
}

TEST_F(GameUrlChoiceTest, AContentServerOfAnotherSchemeIsAFailedCandidateAndNothingLocalIsRead) {
  // The fragment mark makes the rest of the content path vanish: the file itself would be read.
  testsupport::TempDir local;
  std::ofstream(local / "secret", std::ios::binary) << "local bytes";
  const std::string fileUrl = "file://" + (local / "secret").string() + "#";
  HttpTestServer web;
  web.Serve(kManifestPath, 200, "manifest");
  // The first two sets carry schemes other than http and https, so both are passed over with a
  // warning and the third wins. The set numbers in the log count from 1, like the gameUrl keys.
  tool_->ChooseGameUrl(VersionJson("0.0.0.12", {GameUrlJson(fileUrl), GameUrlJson("ftp://127.0.0.1/x"),
                                                GameUrlJson(web.Url("")), "", ""}));
  ASSERT_TRUE(StepUntil([] { return framework::Session::Instance().CurGameUrl().has_value(); }));
  EXPECT_EQ(framework::Session::Instance().CurGameUrl()->CdnUrl, web.Url(""));
  EXPECT_TRUE(
      log_.Contains(engine::LogLevel::Warning, "hot update: server set 1 is not timed: its content server " +
                                                   fileUrl + " is no http or https address"));
  EXPECT_TRUE(
      log_.Contains(engine::LogLevel::Warning,
                    "hot update: server set 2 is not timed: its content server ftp://127.0.0.1/x is no "
                    "http or https address"));
  EXPECT_THAT(log_.Texts(engine::LogLevel::Info),
              ::testing::Contains(::testing::StartsWith("hot update: server set 3 chosen")));
}

TEST_F(GameUrlChoiceTest, WhenNoCandidateAnswersPingFailedIsSetAndNoServerSetIsChosen) {
  HttpTestServer server;
  server.Serve(kManifestPath, 404, "none");
  // Four ways for a candidate to drop out: a 404 answer, text that is not JSON, an empty entry,
  // and valid JSON that is an array instead of an object. The key gameUrl5 is absent altogether.
  tool_->ChooseGameUrl(VersionJson("0.0.0.12", {GameUrlJson(server.Url("")), "{not json", "", "[]"}));
  ASSERT_TRUE(StepUntil([this] { return tool_->PingFailed(); }));
  EXPECT_FALSE(framework::Session::Instance().CurGameUrl());
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "hot update: no server set answered"));
}

TEST_F(GameUrlChoiceTest, AReplyThatIsNoVersionRecordIsLoggedAndSetsPingFailed) {
  // No frame is stepped before the checks, so the log lines and the failed state must be in place
  // when ChooseGameUrl returns.
  tool_->ChooseGameUrl("<html>bad gateway</html>");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "choose game url is:<html>bad gateway</html>"));
  EXPECT_TRUE(tool_->PingFailed());
  EXPECT_FALSE(tool_->VersionData());
  EXPECT_TRUE(
      log_.Contains(engine::LogLevel::Error,
                    "hot update: the version reply is no VersionInfo record; no server set is chosen"));
}

}  // namespace
