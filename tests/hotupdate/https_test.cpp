// HTTPS for every web request, against real nginx with its TLS module on loopback: the certificate must
// chain to an authority the client trusts, be valid now and name the host; a redirect cannot move a
// request from https to plain http; requireHttps refuses plain http outright.

#include <gtest/gtest.h>

#include <fstream>

#include "devserver/certificate.h"
#include "devserver/content_server.h"
#include "engine/web_request.h"
#include "framework/settings.h"
#include "support/fetch.h"
#include "support/temp_dir.h"

namespace {

using engine::WebRequestResult;

using testsupport::Fetch;

// Every test leaves the process's checks as it found them: the system's authorities, http allowed.
struct HttpsTest : testing::Test {
  void SetUp() override {
    std::filesystem::create_directories(dir / "root");
    std::ofstream(dir / "root/Versions.txt") << "a.ab#1\n";
  }
  void TearDown() override { engine::SetWebSecurity({}); }

  // An https server with a certificate made from `request`; the certificate's file in `files`.
  bool Serve(devserver::ContentServer& server, const devserver::CertificateRequest& request,
             devserver::CertificateFiles& files, const std::string& name = "server",
             devserver::ContentServer::Options options = {}) {
    std::string error;
    if (!devserver::MakeCertificate(dir.Path(), name, request, files, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    options.tls = files;
    return server.Start(dir / "root", "Android", options);
  }

  testsupport::TempDir dir;
};

TEST_F(HttpsTest, ATrustedCertificateForTheHostIsAccepted) {
  devserver::ContentServer server;
  devserver::CertificateFiles files;
  if (!Serve(server, {}, files)) GTEST_SKIP() << "no content server: " << server.Error();
  ASSERT_EQ(server.Url().substr(0, 8), "https://");
  engine::SetWebSecurity({.caFile = files.certificate.string()});
  auto list = Fetch(server.Url() + "/AssetBundles/Android/Versions.txt");
  ASSERT_TRUE(list->Succeeded()) << list->Error() << server.ErrorLog();
  EXPECT_EQ(list->Text(), "a.ab#1\n");

  // The same authority through a hashed folder, as OpenSSL's c_rehash lays it out.
  std::filesystem::create_directories(dir / "authorities");
  std::filesystem::copy_file(files.certificate, dir / "authorities/server.pem");
  ASSERT_EQ(std::system(("openssl rehash " + (dir / "authorities").string() + " 2>/dev/null").c_str()), 0);
  engine::SetWebSecurity({.caFolder = (dir / "authorities").string()});
  EXPECT_TRUE(Fetch(server.Url() + "/AssetBundles/Android/Versions.txt")->Succeeded());
}

TEST_F(HttpsTest, ACertificateTheClientCannotTrustIsRefused) {
  struct Case {
    const char* what;
    devserver::CertificateRequest certificate;
    bool trusted;        // its own file is the client's caFile
    const char* reason;  // a word of curl's message
  };
  const std::vector<Case> cases = {
      {"self-signed, not told to trust it", {}, false, "certificate"},
      {"for another host name", {.hosts = {"content.example"}}, true, "127.0.0.1"},
      {"expired",
       {.validFrom = std::chrono::hours(-48), .validUntil = std::chrono::hours(-24)},
       true,
       "expired"},
  };
  int n = 0;
  for (const Case& c : cases) {
    devserver::ContentServer server;
    devserver::CertificateFiles files;
    if (!Serve(server, c.certificate, files, "case" + std::to_string(n++)))
      GTEST_SKIP() << "no content server: " << server.Error();
    engine::SetWebSecurity({.caFile = c.trusted ? files.certificate.string() : std::string()});
    auto list = Fetch(server.Url() + "/AssetBundles/Android/Versions.txt");
    EXPECT_EQ(list->Result(), WebRequestResult::ConnectionError) << c.what;
    EXPECT_NE(list->Error().find(c.reason), std::string::npos) << c.what << ": " << list->Error();
    EXPECT_TRUE(list->Bytes().empty()) << c.what;
  }
}

TEST_F(HttpsTest, ARedirectFromHttpsToPlainHttpIsRefused) {
  devserver::ContentServer plain;
  if (!plain.Start(dir / "root", "Android")) GTEST_SKIP() << "no content server: " << plain.Error();
  devserver::ContentServer secure;
  devserver::CertificateFiles files;
  devserver::ContentServer::Options options;
  options.redirects = {{"down", plain.Url() + "/AssetBundles/Android/Versions.txt"}};
  if (!Serve(secure, {}, files, "server", options)) GTEST_SKIP() << "no content server: " << secure.Error();
  engine::SetWebSecurity({.caFile = files.certificate.string()});
  auto moved = Fetch(secure.Url() + "/AssetBundles/Android/down");
  EXPECT_EQ(moved->Result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(moved->Error().rfind("redirect from https to another scheme refused: ", 0), 0u) << moved->Error();
  // The plain server itself still answers a plain request: the refusal is the downgrade's.
  EXPECT_TRUE(Fetch(plain.Url() + "/AssetBundles/Android/Versions.txt")->Succeeded());
}

TEST_F(HttpsTest, RequireHttpsRefusesPlainHttpBeforeAnyByteIsSent) {
  devserver::ContentServer plain;
  if (!plain.Start(dir / "root", "Android")) GTEST_SKIP() << "no content server: " << plain.Error();
  framework::Settings settings;
  ASSERT_TRUE(settings.Set("requireHttps", "true"));
  engine::ApplicationSettings application;
  settings.ApplyTo(application);
  auto list = Fetch(plain.Url() + "/AssetBundles/Android/Versions.txt");
  EXPECT_EQ(list->Result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(list->Error(), "plain http refused: the setting requireHttps is on");
  EXPECT_FALSE(settings.Set("requireHttps", "yes"));
}

}  // namespace
