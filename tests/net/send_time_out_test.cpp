// SendTimeOut on a real game connection, measured on a clock the test moves by hand instead of sleeping
// the 11 seconds.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "devserver/game_server.h"
#include "framework/events.h"
#include "net/tcp_client.h"
#include "net_test_util.h"

namespace {

using namespace std::chrono_literals;

class SendTimeOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game_.Start());
    events_.Attach(*context_);
    // In the Auth state the connect raises ValidateSuccess and the first reply is read as the answer.
    context_->SetServerStatus(net::ServerStatus::Auth);
    ASSERT_TRUE(client_->Connect("127.0.0.1", game_.Port()));
    ASSERT_TRUE(events_.WaitForCount(1));
  }
  void TearDown() override {
    client_->Disconnect();
    context_->Shutdown();  // detaches events_ before it goes
  }

  void At(std::chrono::nanoseconds t) { now_ = t.count(); }

  std::atomic<std::int64_t> now_{0};  // nanoseconds since the clock's epoch
  devserver::GameServer game_{std::make_shared<devserver::LoginRegistry>()};
  std::shared_ptr<net::NetContext> context_ = net::NetContext::Create();
  std::shared_ptr<net::TcpClient> client_ = net::TcpClient::Create(context_, [this] {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(now_.load()));
  });
  nettest::EventLog events_;
  nettest::CurrentQueue queue_;
};

TEST_F(SendTimeOutTest, ElevenSecondsAfterATextSendWithNothingReceived) {
  // The first half of the role list request, sent at the clock's epoch: the server waits for the
  // second line.
  ASSERT_TRUE(client_->SendData("RoleList\n"));
  At(11s - 1ns);
  EXPECT_FALSE(client_->SendTimeOut());
  At(11s);
  EXPECT_TRUE(client_->SendTimeOut());
  EXPECT_EQ(client_->LastSendDataTicks(), 0) << "a time-out clears the stamp";
  EXPECT_FALSE(client_->SendTimeOut()) << "and is reported once";

  // Bytes are not stamped.
  At(100s);
  ASSERT_TRUE(client_->SendBytes({}));
  At(120s);
  EXPECT_FALSE(client_->SendTimeOut());

  // A later text send measures from itself (an empty text goes out as nothing).
  At(200s);
  ASSERT_TRUE(client_->SendData(""));
  At(208s);
  ASSERT_TRUE(client_->SendData(""));
  At(211s);
  EXPECT_FALSE(client_->SendTimeOut());
  At(219s);
  EXPECT_TRUE(client_->SendTimeOut());

  // The second line ("dev" in Base64) is answered; the received reply clears the stamp.
  At(300s);
  ASSERT_TRUE(client_->SendData("ZGV2\n"));
  ASSERT_TRUE(events_.WaitForCount(2));
  EXPECT_EQ(events_.Events()[1].second, "roles:dev");
  At(400s);
  EXPECT_FALSE(client_->SendTimeOut());
  EXPECT_EQ(queue_->Size(), 0u);
}

}  // namespace
