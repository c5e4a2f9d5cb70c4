#pragma once
// The network context alone (no bus, no scripts) talking to scripted loopback servers (raw_server.h):
// Lua events are collected from the context's sink and network entries from a current queue.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/log.h"
#include "framework/events.h"
#include "framework/session.h"
#include "net_test_util.h"
#include "raw_server.h"

namespace nettest {

inline const std::uint16_t kValidateSuccess = framework::MsgId(framework::LuaEvent::ValidateSuccess);
inline const std::uint16_t kAuthSuccess = framework::MsgId(framework::LuaEvent::AuthSuccess);

// Bytes written out by hand, as a text.
inline std::string Chars(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes)
    s.push_back(static_cast<char>(b));
  return s;
}

// Points the session's login and game addresses at loopback ports.
inline void PointSessionAt(std::uint16_t loginPort, std::uint16_t gamePort) {
  framework::GameUrl url;
  url.AccountHost = "127.0.0.1";
  url.AccountPort = std::to_string(loginPort);
  url.GameHost = "127.0.0.1";
  url.GamePort = std::to_string(gamePort);
  framework::Session::Instance().SetCurGameUrl(url);
  framework::Session::Instance().SetGameHost("127.0.0.1");
}

class RawServerTest : public ::testing::Test {
 protected:
  void SetUp() override { events_.Attach(*context_); }
  void TearDown() override { context_->Shutdown(); }
  static void PointAt(std::uint16_t loginPort, std::uint16_t gamePort) {
    PointSessionAt(loginPort, gamePort);
  }

  std::shared_ptr<net::NetContext> context_ = net::NetContext::Create();
  EventLog events_;
  CurrentQueue queue_;
  engine::LogCapture log_;
};

}  // namespace nettest
