// The substitute content server: real nginx on a loopback port serving a bundle root at the paths the
// client asks for, started and stopped by its own pid.

#include "devserver/content_server.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "engine/web_request.h"
#include "support/fetch.h"
#include "support/temp_dir.h"

namespace {

using testsupport::Fetch;

// The root is filled with a name containing a space and a link that leads out of it, and a second
// file lies beside it. Requests then go through the engine's own web client, so the address
// escaping and the result codes are those the client meets.
TEST(ContentServerTest, ServesEveryFileOfTheRootAtItsPlatformPathAndNothingElse) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "root/games");
  std::ofstream(dir / "root/games/a b.ab") << "archive bytes";
  std::ofstream(dir / "root/Versions.txt") << "games/a b.ab#1\n";
  std::ofstream(dir / "secret.txt") << "outside";
  // The link sits inside the root but its target does not, so serving it would hand out a file
  // from outside.
  std::filesystem::create_symlink(dir / "secret.txt", dir / "root/link.txt");

  devserver::ContentServer server;
  // Start reports failure by its return value. The test is skipped then, since nginx may not be
  // installed on the machine.
  if (!server.Start(dir / "root", "Android")) GTEST_SKIP() << "no content server: " << server.Error();
  const std::string base = server.Url() + "/AssetBundles/Android/";

  auto archive = Fetch(base + "games/a%20b.ab");
  ASSERT_TRUE(archive->Succeeded()) << archive->Error() << server.ErrorLog();
  EXPECT_EQ(archive->Text(), "archive bytes");
  EXPECT_EQ(Fetch(base + "Versions.txt")->Text(), "games/a b.ab#1\n");
  EXPECT_EQ(Fetch(base + "missing.ab")->ResponseCode(), 404);
  EXPECT_EQ(Fetch(base + "link.txt")->Result(), engine::WebRequestResult::ProtocolError);
  // The platform name given to Start is part of the served path, so the same file under another
  // platform's path is a 404.
  EXPECT_EQ(Fetch(server.Url() + "/AssetBundles/Windows/Versions.txt")->ResponseCode(), 404);
  EXPECT_EQ(Fetch(base + "../../../secret.txt")->Result(), engine::WebRequestResult::ProtocolError);
}

TEST(ContentServerTest, StopEndsTheServerAndRemovesItsFolder) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "root");
  devserver::ContentServer server;
  if (!server.Start(dir / "root", "Android")) GTEST_SKIP() << "no content server: " << server.Error();
  // The address is copied before Stop because the request after it still needs the port.
  std::string url = server.Url();
  server.Stop();
  EXPECT_FALSE(server.Running());
  // A connection error, unlike a protocol error, means that nothing answered on the port at all.
  EXPECT_EQ(Fetch(url + "/AssetBundles/Android/x")->Result(), engine::WebRequestResult::ConnectionError);
}

TEST(ContentServerTest, AMissingFolderOrProgramIsAClearFailure) {
  testsupport::TempDir dir;
  devserver::ContentServer server;
  EXPECT_FALSE(server.Start(dir / "none", "Android"));
  EXPECT_EQ(server.Error(), "content server: no folder " + (dir / "none").string());
  // With the folder now in place, the missing program is the only remaining reason for Start to
  // fail.
  std::filesystem::create_directories(dir / "root");
  EXPECT_FALSE(server.Start(dir / "root", "Android", {.program = (dir / "no-nginx").string()}));
  EXPECT_EQ(server.Error(), "nginx is not available at " + (dir / "no-nginx").string());
}

}  // namespace
