// The hot update as players go through it, on the real program: the version request to the substitute
// account service, the server choice among five candidates (one slow, one refusing, one empty, one no
// record), the platform files and every archive from real nginx serving a root the real packer wrote
// and signed, the script cache and startGame; then the same download killed with SIGKILL at many points
// and restarted until it completes, the local list true after every kill.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "client_run.h"
#include "devserver/account_server.h"
#include "devserver/content_server.h"
#include "hotupdate/bundle_files.h"
#include "hotupdate/version_lists.h"
#include "support/program.h"
#include "support/signing_keys.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using e2etest::InOrder;
using e2etest::Joined;
using e2etest::RunClient;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Sha(const std::string& bytes) {
  return hotupdate::Sha256Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// name -> version of a version list file (byte-order mark skipped).
std::map<std::string, std::string> ReadList(const fs::path& path) {
  std::map<std::string, std::string> list;
  for (const auto& line : hotupdate::bundle_files::ReadLines(path))
    if (auto entry = hotupdate::ParseVersionLine(line)) list[entry->name] = entry->version;
  return list;
}

std::string GameUrl(const std::string& cdnUrl) {
  return R"({\"GameHost\":\"127.0.0.1\",\"GamePort\":\"1\",\"AccountHost\":\"127.0.0.1\",\"AccountPort\":\"1\",\"CdnUrl\":\")" +
         cdnUrl + R"(\"})";
}

class HotUpdateFlowTest : public ::testing::Test {
 protected:
  fs::path Root() const { return dir_ / "served/AssetBundles/Android"; }
  fs::path LocalRoot() const { return dir_ / "data/AssetBundles/Android"; }

  // Packs `archives` (name -> folder holding `files`) and scripts with the real program, signed.
  void Pack(const std::string& archivesJson, const std::string& scenesJson, const std::string& scriptsJson) {
    testsupport::WriteEd25519KeyPair(dir_ / "sign.pem", dir_ / "verify.pem");
    Write(dir_ / "content/pack.json", R"({"archives": )" + archivesJson + R"(, "scenes": )" + scenesJson +
                                          R"(, "scripts": )" + scriptsJson + "}");
    auto packed = RunClient({"pack", "--content", (dir_ / "content").string(), "--out", Root().string(),
                             "--sign-key", (dir_ / "sign.pem").string()});
    ASSERT_EQ(packed.code, 0) << Joined(packed.lines);
    ASSERT_TRUE(fs::exists(Root() / "Versions.txt.sig"));
  }

  void WriteScene(const std::string& mainScript) {
    Write(dir_ / "scene/main.lua.txt", mainScript);
    Write(dir_ / "scene/start.scene.json", R"({"objects": [
      {"name": "Bus", "components": [{"type": "MsgCenter"}]},
      {"name": "Main", "components": [
        {"type": "MainOthers"}, {"type": "HotUpdateTool"}, {"type": "ClipboardTool"},
        {"type": "NetTool", "fields": {"selfObj": "/Main"}},
        {"type": "LuaInterface", "fields": {"luaScript": "main.lua.txt"}}]}]})");
  }

  std::vector<std::string> RunArgs(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"run",
                                     "--scene",
                                     (dir_ / "scene/start.scene.json").string(),
                                     "--data-dir",
                                     (dir_ / "data").string(),
                                     "--set",
                                     "versionListPublicKeyFile=" + (dir_ / "verify.pem").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // Every entry of the local list names a file with exactly that SHA-256.
  void ExpectLocalListTrue(const std::string& when) {
    for (const auto& [name, version] : ReadList(LocalRoot() / "Versions.txt")) {
      ASSERT_TRUE(fs::exists(LocalRoot() / name)) << when << ": " << name << " listed but missing";
      ASSERT_EQ(Sha(Slurp(LocalRoot() / name)), version) << when << ": " << name << " is not its version";
    }
  }

  testsupport::TempDir dir_;
};

TEST_F(HotUpdateFlowTest, FromTheVersionRequestToStartGameAgainstTheSubstituteServers) {
  Write(dir_ / "content/base/main.lua.txt", "return 'main'");
  Write(dir_ / "content/lua/ui/login.lua.txt", "return {name = 'login'}");
  Write(dir_ / "content/config/items.json", "[1, 2, 3]");
  Write(dir_ / "content/games/fishing/rod.txt", "a fishing rod");
  Pack(R"([{"name": "lua/base.ab", "folder": "base"}, {"name": "lua/lua.ab", "folder": "lua"},
           {"name": "config.ab", "folder": "config"}, {"name": "games/fishing.ab", "folder": "games/fishing"}])",
       R"({"LuaScript": {"LuaScript": "lua/base.ab", "Lua": "lua/lua.ab", "Config": "config.ab"}})",
       R"([{"bundle": "LuaScript", "bare": true}, "Lua", "Config"])");

  devserver::ContentServer content, slow;
  if (!content.Start(Root(), "Android")) GTEST_SKIP() << "no content server: " << content.Error();
  // About one second for the platform manifest: slower than the real one, within its 4 s.
  const auto manifestBytes = static_cast<std::size_t>(fs::file_size(Root() / "Android"));
  ASSERT_TRUE(slow.Start(Root(), "Android", {.rateLimit = std::max<std::size_t>(manifestBytes, 1)}))
      << slow.Error();
  std::string refused;
  {
    devserver::ContentServer gone;
    ASSERT_TRUE(gone.Start(Root(), "Android"));
    refused = gone.Url();
  }

  devserver::AccountServer account;
  ASSERT_TRUE(account.Start());
  account.SetVersionInfo(R"({"root_version_id": "0.0.0.12", "appUrl": "https://example.invalid/app.apk",
      "gameUrl1": ")" + GameUrl(slow.Url()) +
                         R"(", "gameUrl2": ")" + GameUrl(refused) + R"(",
      "gameUrl3": ")" + GameUrl(content.Url()) +
                         R"(", "gameUrl4": "", "gameUrl5": "{not a record"})");
  ASSERT_TRUE(account.WritePrivateKeyPem((dir_ / "account.pem").string()));

  WriteScene(R"(
    local tool
    function start()
      tool = self.gameObject:GetComponent('HotUpdateTool')
      NetTool.LoadVersion()
    end
    function gameEvent(id, object, text)
      if id == 15001 then
        tool:ChooseGameUrl(text)
        tool:DownLoadPlatformAsset('p')
        tool:DownLoadAssetBundle({}, {}, 15003, 'b')
      elseif id == 15002 then
        Debug.Log('main: progress ' .. text)
      elseif id == 15003 then
        Debug.Log('main: downloaded, fishing loaded: ' .. tostring(tool:GameLoaded('fishing')))
        tool:CheckInit()
        tool:CacheLuaScript()
      end
    end
    function startGame()
      Debug.Log('main: startGame with ' .. tool:GetConfigContent('Config/items.json') .. ' and ' .. require('main'))
      Application.Quit(0)
    end)");

  auto run = RunClient(RunArgs({"--set", "accountPort=" + std::to_string(account.Port()), "--set",
                                "rsaPrivateKeyFile=" + (dir_ / "account.pem").string()}));
  ASSERT_EQ(run.code, 0) << Joined(run.lines);
  // Four archives and the record bundle.
  // The bundle download's first event goes out when it is asked for, before it waits for the platform step.
  EXPECT_TRUE(InOrder(run.lines, {"[info] main: progress 0_1_b", "[info] main: progress 5_100_p",
                                  "[info] main: progress 10_100_p", "[info] main: progress 5_5_b",
                                  "[info] main: downloaded, fishing loaded: true",
                                  "[info] main: startGame with [1, 2, 3] and main"}))
      << Joined(run.lines);
  bool chose3 = false, started = false;
  for (const auto& line : run.lines) {
    chose3 |= line.rfind("[info] hot update: server set 3 chosen", 0) == 0;
    started |= line == "[info] main: startGame with [1, 2, 3] and main";
  }
  EXPECT_TRUE(chose3) << Joined(run.lines);
  EXPECT_TRUE(started) << Joined(run.lines);
  EXPECT_EQ(ReadList(LocalRoot() / "Versions.txt"), ReadList(Root() / "Versions.txt"));
  ExpectLocalListTrue("after the run");
  EXPECT_EQ(Slurp(LocalRoot() / "Android"), Slurp(Root() / "Android"));
}

TEST_F(HotUpdateFlowTest, KilledAtManyPointsEveryRunLeavesATrueListAndTheLastCompletes) {
  std::mt19937 random(7);
  std::string archives = "[";
  for (int i = 0; i < 400; ++i) {
    std::string folder = "parts/p" + std::to_string(i);
    std::string bytes(8000 + (i % 7) * 6000, ' ');
    for (auto& c : bytes)
      c = static_cast<char>('a' + random() % 26);
    Write(dir_ / "content" / folder / "blob.txt", bytes);
    archives +=
        std::string(i ? "," : "") + R"({"name": ")" + folder + R"(.ab", "folder": ")" + folder + R"("})";
  }
  archives += "]";
  Pack(archives, "{}", "[]");
  devserver::ContentServer content;
  if (!content.Start(Root(), "Android")) GTEST_SKIP() << "no content server: " << content.Error();

  WriteScene(R"(
    function start()
      local tool = self.gameObject:GetComponent('HotUpdateTool')
      tool:ChooseGameUrl([[{"root_version_id": "0.0.0.12", "gameUrl1": ")" +
             GameUrl(content.Url()) + R"("}]])
      tool:DownLoadPlatformAsset('p')
      tool:DownLoadAssetBundle({}, {}, 15003, 'b')
    end
    function gameEvent(id, object, text)
      if id == 15003 then Debug.Log('main: all archives'); Application.Quit(0) end
    end)");

  constexpr int kKills = 20;
  std::vector<std::size_t> killedWith;
  for (int kill = 0; kill < kKills; ++kill) {
    testsupport::RunningProgram program(
        CLIENT_PROGRAM, RunArgs(), {.input = {}, .mergeErrors = true, .timeLimit = std::chrono::seconds(30)});
    ASSERT_TRUE(program.Started());
    // Kill points of two kinds, alternating. A run's download takes less time than its start-up, so
    // kills by the clock alone land mostly before the first archive or after the last: every other run
    // is killed a few milliseconds after the local list has grown in this run (a batch of saves has
    // just been committed and the next is being written); the others at a time spread from the
    // start-up through the download.
    if (kill % 2 == 0) {
      const std::size_t before = ReadList(LocalRoot() / "Versions.txt").size();
      for (int poll = 0; poll < 20000; ++poll) {
        const std::size_t now = ReadList(LocalRoot() / "Versions.txt").size();
        if (now > before || now == 401) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kill % 5));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(150 + kill * 25));
    }
    program.Kill();
    program.Wait();
    ExpectLocalListTrue("after kill " + std::to_string(kill));
    killedWith.push_back(ReadList(LocalRoot() / "Versions.txt").size());
  }
  // Where the kills landed (entries of the local list after each), for the record of a failure.
  std::string landed;
  for (std::size_t count : killedWith)
    landed += std::to_string(count) + " ";
  RecordProperty("entries_after_kills", landed);
  auto last = RunClient(RunArgs());
  ASSERT_EQ(last.code, 0) << Joined(last.lines);
  EXPECT_TRUE(std::find(last.lines.begin(), last.lines.end(), "[info] main: all archives") !=
              last.lines.end());
  EXPECT_EQ(ReadList(LocalRoot() / "Versions.txt"), ReadList(Root() / "Versions.txt"));
  ExpectLocalListTrue("after the last run");
  // What the killed runs were writing when they died is gone too.
  std::vector<std::string> leftovers;
  for (const auto& entry : fs::recursive_directory_iterator(LocalRoot()))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos)
      leftovers.push_back(entry.path().filename().string());
  EXPECT_TRUE(leftovers.empty()) << Joined(leftovers);
}

}  // namespace
