// The account service of `serve`: the key file it prints is what the client's settings name, and the
// version record it serves names the login and game servers it started.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/settings.h"
#include "framework/version_info.h"
#include "net/tcp_login.h"
#include "support/program.h"

namespace {

// Starts `serve`, learns its ports and key file from the lines it prints, and uses them as a
// client would: a TcpLogin built on those settings asks for the version record, whose ports must
// match the printed ones. The output is then read on to the stop line, so the request and the
// shutdown are both seen in the log.
TEST(ServeCommand, ServesTheVersionRecordUnderTheKeyItWrote) {
  testsupport::RunningProgram program(
      CLIENT_PROGRAM, {"serve", "--seconds", "3", "--account-one-send"},
      {.input = {}, .mergeErrors = true, .timeLimit = std::chrono::seconds(20)});
  ASSERT_TRUE(program.Started());
  int loginPort = 0, gamePort = 0, accountPort = 0;
  char keyFile[4096] = {};
  // sscanf leaves its targets alone when a line does not match, so both patterns can be tried on
  // each line. An empty line ends the loop as well, and the port check below then fails. The width
  // 4095 leaves room for the terminating zero.
  for (std::string line; accountPort == 0 && !(line = program.Line()).empty();) {
    std::sscanf(line.c_str(), "serve: login server 127.0.0.1:%d, game server 127.0.0.1:%d", &loginPort,
                &gamePort);
    std::sscanf(line.c_str(), "serve: account service 127.0.0.1:%d, private key %4095s", &accountPort,
                keyFile);
  }
  ASSERT_GT(accountPort, 0);

  framework::Settings settings;
  settings.accountPort = static_cast<std::uint16_t>(accountPort);
  settings.rsaPrivateKeyFile = keyFile;
  const auto result = net::TcpLogin(settings).GetVersionInfo("Android", "TapTap", "dev1", "Vellandor_0_0_1");
  ASSERT_EQ(result.status, net::ServiceResult::Status::Reply) << result.text;
  auto info = framework::VersionInfo::Parse(result.text);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->root_version_id, "0.0.0.12");
  auto url = info->GameUrlRecord(1);
  ASSERT_TRUE(url);
  // The record's AccountPort carries the login server's port, not the port of the account service
  // that was just asked.
  EXPECT_EQ(url->AccountPort, std::to_string(loginPort));
  EXPECT_EQ(url->GamePort, std::to_string(gamePort));

  bool sawRequest = false, stopped = false;
  for (std::string line; !stopped && !(line = program.Line()).empty();) {
    sawRequest |= line == "account: VersionInfo from device dev1";
    stopped |= line == "serve: stopped";
  }
  EXPECT_TRUE(sawRequest);
  // Without the stop line the program may still be running, and Wait could then block until the
  // time limit.
  if (!stopped) program.Terminate();
  EXPECT_EQ(program.Wait().code, 0);
  std::filesystem::remove_all(std::filesystem::path(keyFile).parent_path());
}

}  // namespace
