/*
 * Exercises HTTP requests against a local test server, covering status codes, progress, time and
 * size limits, redirects, refused schemes, cancelling, coroutines and body sinks. A request
 * advances as the engine is stepped, so the tests alternate a short wait on the service with a
 * step until the request is done or a loop limit is reached. They then compare its result, error
 * text and bytes. Stalled answers hold a transfer at a known point, so partial progress and
 * cancelling can be observed without racing the server.
 */
#include "engine/web_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <limits>

#include "engine/engine.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace {

using engine::WebRequest;
using engine::WebRequestResult;
using engine::WebRequestService;
using testsupport::HttpTestServer;

class WebRequestTest : public ::testing::Test {
 protected:
  // Steps the engine until the request is done, waiting on the transfers' sockets between frames
  // (bounded: at most 8 seconds).
  bool StepUntilDone(const WebRequest& request) {
    // The 8 seconds exceed the 4-second limit most tests pass, so such a request reaches its own
    // time limit before this loop gives up and reports a hang.
    for (int i = 0; i < 400 && !request.Done(); ++i) {
      WebRequestService::Instance().Wait(20);
      engine.Step();
    }
    return request.Done();
  }

  engine::Engine engine;
  HttpTestServer server;
};

TEST_F(WebRequestTest, AnswersByStatus) {
  struct Case {
    int status;
    WebRequestResult result;
    std::string error;
  } cases[] = {
      {200, WebRequestResult::Success, ""},
      {404, WebRequestResult::ProtocolError, "HTTP 404"},
      {500, WebRequestResult::ProtocolError, "HTTP 500"},
  };
  for (const auto& c : cases) {
    std::string path = "/s" + std::to_string(c.status);
    // Each status has its own path, so the body also shows which answer was received.
    server.Serve(path, c.status, "body of " + path);
    auto request = WebRequest::Get(server.Url(path), 4.0);
    ASSERT_TRUE(StepUntilDone(*request)) << c.status;
    EXPECT_EQ(request->Result(), c.result) << c.status;
    EXPECT_EQ(request->ResponseCode(), c.status);
    EXPECT_EQ(request->Error(), c.error);
    EXPECT_EQ(request->Text(), "body of " + path);  // an error page is kept for the log
    EXPECT_EQ(request->Progress(), 1.0f);
  }
  // Finished requests no longer count as active.
  EXPECT_EQ(WebRequestService::Instance().ActiveCount(), 0u);
}

TEST_F(WebRequestTest, BinaryBodyArrivesWhole) {
  std::string body;
  // Since 7 is odd, i * 7 runs through all 256 byte values every 256 steps, zero included. The
  // body starts with a zero byte, so code that treated it as a C string would lose everything.
  for (int i = 0; i < 300000; ++i)
    body.push_back(static_cast<char>(i * 7));
  server.Serve("/big", 200, body);
  auto request = WebRequest::Get(server.Url("/big"));
  ASSERT_TRUE(StepUntilDone(*request));
  ASSERT_TRUE(request->Succeeded()) << request->Error();
  EXPECT_EQ(request->Text(), body);
}

TEST_F(WebRequestTest, ProgressReportsTheShareReceived) {
  HttpTestServer::Answer slow{200, std::string(1000, 'p')};
  // The server sends 500 of 1000 bytes and then holds the rest for 10 seconds, so progress rests
  // at exactly 500 / 1000 = 0.5 while the loop below looks.
  slow.stallAfter = 500;
  slow.stall = std::chrono::milliseconds(10000);
  server.Serve("/half", slow);
  auto request = WebRequest::Get(server.Url("/half"));
  EXPECT_EQ(request->Progress(), 0.0f);
  for (int i = 0; i < 400 && request->Progress() < 0.5f; ++i) {
    WebRequestService::Instance().Wait(20);
    engine.Step();
  }
  EXPECT_EQ(request->Progress(), 0.5f);
  EXPECT_FALSE(request->Done());
  request->Abort();
  // No step lies between Abort and these checks: the result is set at once, and the 500 bytes
  // already received are dropped.
  EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(request->Error(), "aborted");
  EXPECT_TRUE(request->Bytes().empty());
}

TEST_F(WebRequestTest, TimeLimitEndsAStalledTransfer) {
  HttpTestServer::Answer slow{200, std::string(100, 's')};
  slow.stallAfter = 10;
  slow.stall = std::chrono::milliseconds(10000);
  server.Serve("/slow", slow);
  auto started = std::chrono::steady_clock::now();
  auto request = WebRequest::Get(server.Url("/slow"), 0.2);
  ASSERT_TRUE(StepUntilDone(*request));
  EXPECT_EQ(request->Result(), WebRequestResult::TimeOut);
  EXPECT_FALSE(request->Error().empty());
  EXPECT_TRUE(request->Bytes().empty());  // a part of a body is no body
  // The server stalls for 10 seconds and StepUntilDone gives up after about 8, so finishing within
  // 3 shows that the 0.2-second limit ended the transfer.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(WebRequestTest, BodyIsBoundedWithOrWithoutAnAnnouncedLength) {
  server.Serve("/announced", HttpTestServer::Answer{200, std::string(5000, 'a')});
  // The false leaves the length unannounced, so the excess can only be noticed while bytes arrive.
  server.Serve("/unannounced", HttpTestServer::Answer{200, std::string(5000, 'u'), false});
  // Exactly the limit of 4096 bytes: the bound is inclusive, so this one must succeed.
  server.Serve("/fits", HttpTestServer::Answer{200, std::string(4096, 'f'), false});
  struct Case {
    std::string path;
    WebRequestResult result;
  } cases[] = {{"/announced", WebRequestResult::BodyTooLarge},
               {"/unannounced", WebRequestResult::BodyTooLarge},
               {"/fits", WebRequestResult::Success}};
  for (const auto& c : cases) {
    auto request = WebRequest::Get(server.Url(c.path), 4.0, 4096);
    ASSERT_TRUE(StepUntilDone(*request)) << c.path;
    EXPECT_EQ(request->Result(), c.result) << c.path << ": " << request->Error();
    if (c.result == WebRequestResult::BodyTooLarge) {
      EXPECT_EQ(request->Error(), "body larger than 4096 bytes");
      EXPECT_TRUE(request->Bytes().empty());
    } else {
      EXPECT_EQ(request->Bytes().size(), 4096u);
    }
  }
}

TEST_F(WebRequestTest, OnlyHttpAndHttpsAreSpokenSoNoLocalFileIsRead) {
  testsupport::TempDir dir;
  // The file exists and has content, so an empty result below comes from the refused scheme and
  // not from a missing file.
  std::ofstream(dir / "present.bin", std::ios::binary) << "local\nbytes";
  for (const std::string& url :
       {"file://" + (dir / "present.bin").string(), std::string("FILE:///etc/hostname"),
        std::string("ftp://127.0.0.1/x"), std::string("dict://127.0.0.1/x")}) {
    auto request = WebRequest::Get(url, 4.0);
    ASSERT_TRUE(StepUntilDone(*request)) << url;
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError) << url;
    EXPECT_TRUE(request->Bytes().empty()) << url;
    EXPECT_FALSE(request->Error().empty()) << url;
  }
}

TEST_F(WebRequestTest, ATimeLimitBeyondAnyClockIsTheLongestOne) {
  server.Serve("/present.bin", 200, "bytes");
  // None of these fits a 64-bit count of milliseconds: even 1e17 seconds is 1e20, above about
  // 9.2e18. A conversion that wrapped to a negative or tiny limit would end the request early
  // instead of letting it succeed.
  for (double limit : {1e300, 1e17, std::numeric_limits<double>::infinity()}) {
    auto request = WebRequest::Get(server.Url("/present.bin"), limit);
    ASSERT_TRUE(StepUntilDone(*request));
    EXPECT_EQ(request->Result(), WebRequestResult::Success) << limit << ": " << request->Error();
  }
}

TEST_F(WebRequestTest, RedirectsStayOnHttp) {
  HttpTestServer::Answer toOther{302, "", true, SIZE_MAX, {}, {{"Location", "/target"}}};
  // The first hop is plain HTTP, so a scheme check on the requested URL alone would let this
  // target through; the redirect needs its own.
  HttpTestServer::Answer toFile{302, "", true, SIZE_MAX, {}, {{"Location", "file:///etc/hostname"}}};
  server.Serve("/to-other", toOther);
  server.Serve("/to-file", toFile);
  server.Serve("/target", 200, "arrived");
  auto followed = WebRequest::Get(server.Url("/to-other"), 4.0);
  auto refused = WebRequest::Get(server.Url("/to-file"), 4.0);
  ASSERT_TRUE(StepUntilDone(*followed));
  ASSERT_TRUE(StepUntilDone(*refused));
  EXPECT_EQ(followed->Text(), "arrived");
  EXPECT_EQ(refused->Result(), WebRequestResult::ConnectionError);
  EXPECT_TRUE(refused->Bytes().empty());
}

TEST_F(WebRequestTest, NoServerAndUnknownSchemesAreConnectionErrors) {
  // A port that was free a moment ago: nothing listens there.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, which asks the system to pick a free one; getsockname then reads back its
  // choice.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  close(probe);
  std::string closedUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
  for (const std::string& url : {closedUrl, std::string("gopher://127.0.0.1/x"), std::string("not a url")}) {
    auto request = WebRequest::Get(url, 4.0);
    ASSERT_TRUE(StepUntilDone(*request)) << url;
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError) << url;
    EXPECT_FALSE(request->Error().empty()) << url;
  }
}

TEST_F(WebRequestTest, DroppingARequestCancelsItsTransfer) {
  HttpTestServer::Answer slow{200, std::string(100, 's')};
  slow.stallAfter = 10;
  slow.stall = std::chrono::milliseconds(10000);
  server.Serve("/slow", slow);
  auto request = WebRequest::Get(server.Url("/slow"));
  engine.Step();
  EXPECT_EQ(WebRequestService::Instance().ActiveCount(), 1u);
  // This is the only handle to the request, and the count must fall to 0 without another step.
  request.reset();
  EXPECT_EQ(WebRequestService::Instance().ActiveCount(), 0u);
  // One more step shows that the service copes with a transfer removed halfway.
  engine.Step();
}

class Downloader : public engine::Component {
  ENGINE_COMPONENT(Downloader)
 public:
  // The URL is taken by value because the coroutine can outlive the caller's string; a reference
  // could dangle after the first suspension.
  engine::Routine Fetch(std::string url) {
    auto request = WebRequest::Get(url, 4.0);
    // Capturing by reference works here because request lives in the coroutine frame, which stays
    // alive while the routine is suspended.
    co_await engine::Until([&] { return request->Done(); });
    result = request->Text();
    // Written last, since the test's loop takes a nonzero frame as the sign that result is ready.
    finishedAtFrame = engine::Engine::Current().FrameCount();
  }
  std::string result;
  std::uint64_t finishedAtFrame = 0;
};

TEST_F(WebRequestTest, AFrameRoutineAwaitsARequest) {
  server.Serve("/routine", 200, "awaited");
  auto* object = engine::GameObject::Create("downloader");
  auto* downloader = object->AddComponent<Downloader>();
  downloader->StartRoutine(downloader->Fetch(server.Url("/routine")));
  for (int i = 0; i < 400 && downloader->finishedAtFrame == 0; ++i) {
    WebRequestService::Instance().Wait(20);
    engine.Step();
  }
  EXPECT_EQ(downloader->result, "awaited");
  EXPECT_EQ(server.RequestCount("/routine"), 1);
}

}  // namespace

namespace {

TEST_F(WebRequestTest, ASinkTakesTheBodyPieceByPieceAndARefusingOneStopsTheTransfer) {
  const std::string body(300000, 'x');
  server.Serve("/large", 200, body);
  // Declared before the request that writes to it through the sink, so it is destroyed after that
  // request.
  std::string sunk;
  auto kept = WebRequest::Get(server.Url("/large"), 4.0, WebRequest::kDefaultMaxBodyBytes,
                              [&](std::span<const std::uint8_t> piece) {
                                sunk.append(reinterpret_cast<const char*>(piece.data()), piece.size());
                                return true;
                              });
  ASSERT_TRUE(StepUntilDone(*kept));
  EXPECT_EQ(kept->Result(), WebRequestResult::Success) << kept->Error();
  EXPECT_EQ(sunk, body);
  // With a sink the request keeps no body of its own, yet ReceivedBytes still counts all 300000
  // bytes.
  EXPECT_TRUE(kept->Bytes().empty());
  EXPECT_EQ(kept->ReceivedBytes(), body.size());

  auto refused = WebRequest::Get(server.Url("/large"), 4.0, WebRequest::kDefaultMaxBodyBytes,
                                 [](std::span<const std::uint8_t>) { return false; });
  ASSERT_TRUE(StepUntilDone(*refused));
  // The server answered 200, but a sink returning false ends the transfer as a connection error;
  // the error text tells it from a network failure.
  EXPECT_EQ(refused->Result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(refused->Error(), "the body could not be stored");
}

}  // namespace
