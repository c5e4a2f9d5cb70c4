#pragma once
// A scene with the bus, the network components and the demo's network and protocol scripts, a main
// script of the test's own, and the substitute login and game servers on loopback. Scripts write a
// journal through note(...); the tests read it. The engine is stepped by hand: WaitFor runs frames,
// each followed by a short bounded wait for the socket workers, until its condition holds.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devserver/game_server.h"
#include "devserver/login_server.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/register.h"
#include "engine/text_asset.h"
#include "framework/msg_center.h"
#include "framework/register.h"
#include "framework/session.h"
#include "lua/lua_interface.h"
#include "lua/register.h"
#include "net/net_msg_behaviour.h"
#include "net/net_tool.h"
#include "net/protocol_behaviour.h"
#include "net/register.h"
#include "net/tcp.h"
#include "script/lua_env.h"
#include "script/main_env.h"
#include "support/journal.h"

namespace nettest {

inline std::string ReadContent(const std::string& relative) {
  std::ifstream in(std::string(CLIENT_SOURCE_DIR) + "/content/demo/scripts/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScriptFlowTest : public ::testing::Test {
 protected:
  static constexpr const char* kNetworkScript = "net/NetworkMsg.lua.txt";
  static constexpr const char* kProtocolScript = "net/Protocol.lua.txt";

  ScriptFlowTest() {
    engine::RegisterComponents();
    framework::RegisterComponents();
    lua::RegisterComponents();
    net::RegisterComponents();
    engine_ = std::make_unique<engine::Engine>();
    bus_ = engine::GameObject::Create("Bus");
    bus_->AddComponent<framework::MsgCenter>();  // the Lua environment and the managers
    Env().Run("journal = {} function note(...) journal[#journal + 1] = table.concat({...}, ' ') end",
              "setup");
    net::NetMsgBehaviour::lastGCTime = 0;
    net::ProtocolBehaviour::lastGCTime = 0;
    framework::Session::Instance().SetVersion(0);
  }
  ~ScriptFlowTest() override {
    engine_.reset();
    game_.Stop();
    if (login_) login_->Stop();
  }

  static script::LuaEnv& Env() { return script::MainEnv::Get(); }

  // Starts the servers and points the session at them.
  void StartServers(devserver::LoginServer::Options loginOptions = {}) {
    login_ = std::make_unique<devserver::LoginServer>(registry_, loginOptions);
    ASSERT_TRUE(login_->Start());
    ASSERT_TRUE(game_.Start());
    framework::GameUrl url;
    url.AccountHost = "127.0.0.1";
    url.AccountPort = std::to_string(login_->Port());
    url.GameHost = "127.0.0.1";
    url.GamePort = std::to_string(game_.Port());
    framework::Session::Instance().SetCurGameUrl(url);
    framework::Session::Instance().SetGameHost("127.0.0.1");
  }

  // The network object (Tcp, NetMsgBehaviour, ProtocolBehaviour) and the main object (LuaInterface
  // running `mainScript`, NetTool).
  void BuildScene(const std::string& mainScript, std::string protocolScript = ReadContent(kProtocolScript)) {
    engine::GameObject* net = engine::GameObject::Create("Net");
    net->SetActive(false);
    net->AddComponent<net::Tcp>();
    auto* protocol = net->AddComponent<net::ProtocolBehaviour>();
    protocol->luaScript = engine::TextAsset::Create("Protocol.lua.txt", std::move(protocolScript));
    netMsg_ = net->AddComponent<net::NetMsgBehaviour>();
    netMsg_->luaScript = engine::TextAsset::Create("NetworkMsg.lua.txt", ReadContent(kNetworkScript));
    net->SetActive(true);

    engine::GameObject* main = engine::GameObject::Create("Main");
    main->SetActive(false);
    auto* tool = main->AddComponent<net::NetTool>();
    tool->selfObj = main;
    host_ = main->AddComponent<lua::LuaInterface>();
    host_->luaScript = engine::TextAsset::Create("Main.lua.txt", mainScript);
    main->SetActive(true);
  }

  // Runs frames until `done` holds, at most `frames` of them; true when it held.
  bool WaitFor(const std::function<bool()>& done, int frames = 2000) {
    for (int i = 0; i < frames; ++i) {
      engine_->Step();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  bool WaitForJournal(std::size_t lines, int frames = 2000) {
    return WaitFor([&] { return Journal().size() >= lines; }, frames);
  }

  std::vector<std::string> Journal() { return testsupport::Journal(Env()); }

  std::shared_ptr<devserver::LoginRegistry> registry_ = std::make_shared<devserver::LoginRegistry>();
  std::unique_ptr<devserver::LoginServer> login_;
  devserver::GameServer game_{registry_};
  engine::LogCapture log_;
  std::unique_ptr<engine::Engine> engine_;
  engine::GameObject* bus_ = nullptr;
  net::NetMsgBehaviour* netMsg_ = nullptr;
  lua::LuaInterface* host_ = nullptr;
};

}  // namespace nettest
