// Singleton creation from several threads, failed creation, and the Session record.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/game_url.h"
#include "framework/session.h"
#include "framework/singleton.h"

namespace framework {
namespace {

constexpr int kThreads = 8;

// Runs body on kThreads threads released together.
template <class Body>
void OnThreads(Body body) {
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      body(i);
    });
  for (auto& t : threads)
    t.join();
}

class Counted : public Singleton<Counted> {
 public:
  static inline std::atomic<int> constructed{0};
  int inits = 0;

 protected:
  void Init() override {
    ++inits;
    // Widen the window in which a second thread could slip past the first check.
    std::this_thread::yield();
  }

 private:
  friend class Singleton<Counted>;
  Counted() { ++constructed; }
};

TEST(SingletonTest, CreatedOnceFromManyThreadsWithInitRunOnce) {
  std::vector<Counted*> seen(kThreads);
  OnThreads([&](int i) { seen[i] = &Counted::Instance(); });
  for (Counted* p : seen)
    EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(Counted::constructed.load(), 1);
  EXPECT_EQ(Counted::Instance().inits, 1);
}

class Flaky : public Singleton<Flaky> {
 public:
  static inline int attempts = 0;
  static inline int alive = 0;

 protected:
  void Init() override {
    if (++attempts == 1) throw std::runtime_error("first creation fails");
  }

 private:
  friend class Singleton<Flaky>;
  Flaky() { ++alive; }
  ~Flaky() override { --alive; }
};

TEST(SingletonTest, FailedCreationLeavesItUnsetAndTheNextAccessRetries) {
  if (Flaky::attempts > 0) GTEST_SKIP() << "made by an earlier repetition in this process";
  EXPECT_THROW(Flaky::Instance(), std::runtime_error);
  EXPECT_EQ(Flaky::alive, 0);  // the half-made object was not kept
  Flaky& made = Flaky::Instance();
  EXPECT_EQ(Flaky::attempts, 2);
  EXPECT_EQ(&Flaky::Instance(), &made);
  EXPECT_EQ(Flaky::attempts, 2);
}

TEST(SessionTest, FirstAccessFromAnyThreadYieldsOneRecordAtVersionZero) {
  std::vector<Session*> seen(kThreads);
  std::vector<std::uint32_t> versions(kThreads, 99);
  OnThreads([&](int i) {
    seen[i] = &Session::Instance();
    versions[i] = seen[i]->Version();
  });
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[i], &Session::Instance());
    EXPECT_EQ(versions[i], 0u);
  }
}

TEST(SessionTest, FieldsWrittenOnWorkerThreadsReadWholeOnAnother) {
  Session& session = Session::Instance();
  const std::uint32_t before = session.Version();
  constexpr int kRounds = 200;
  const std::string values[2] = {std::string(64, 'a'), std::string(3, 'b')};
  OnThreads([&](int i) {
    for (int r = 0; r < kRounds; ++r) {
      if (i % 2 == 0) {
        session.SetSecret(values[r % 2]);
        session.SetSubid(values[(r + 1) % 2]);
        session.SetGameHost(values[r % 2]);
        session.IncrementVersion();
      } else {
        for (const std::string& read : {session.Secret(), session.Subid(), session.GameHost()})
          EXPECT_TRUE(read.empty() || read == values[0] || read == values[1]);
      }
    }
  });
  EXPECT_EQ(session.Version(), before + kThreads / 2 * kRounds);
  session.SetVersion(0);
  session.SetSecret("");
  session.SetSubid("");
  session.SetGameHost("");
}

TEST(SessionTest, PropertiesKeepWhatWasSet) {
  Session& session = Session::Instance();
  session.SetPlayerID(4000000000u);
  EXPECT_EQ(session.PlayerID(), 4000000000u);
  session.SetPlayerID(0);
  EXPECT_FALSE(session.CurGameUrl().has_value());
  GameUrl url;
  url.GameHost = "127.0.0.1";
  url.CdnUrl = "http://127.0.0.1:1";
  session.SetCurGameUrl(url);
  EXPECT_EQ(session.CurGameUrl(), url);
  session.SetCurGameUrl(std::nullopt);
}

TEST(GameUrlTest, ReadsEveryKeyAndIgnoresOthers) {
  auto url =
      GameUrl::Parse(R"({"GameHost":"g.example","GamePort":"9001","AccountHost":"a","AccountPort":"8001",
    "PaymentHost":"p","PaymentPort":"7","CdnUrl":"http://c/x","Extra":{"deep":[1,2]}})");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->GameHost, "g.example");
  EXPECT_EQ(url->GamePort, "9001");
  EXPECT_EQ(url->AccountHost, "a");
  EXPECT_EQ(url->AccountPort, "8001");
  EXPECT_EQ(url->PaymentHost, "p");
  EXPECT_EQ(url->PaymentPort, "7");
  EXPECT_EQ(url->CdnUrl, "http://c/x");
}

TEST(GameUrlTest, AbsentOrWronglyTypedKeysStayEmpty) {
  auto url = GameUrl::Parse(R"({"GameHost":"g","GamePort":9001})");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->GameHost, "g");
  EXPECT_EQ(url->GamePort, "");
  EXPECT_EQ(url->CdnUrl, "");
}

TEST(GameUrlTest, TextThatIsNoObjectOrTooLongGivesNone) {
  for (std::string text : {std::string(""), std::string("not json"), std::string("[1]"), std::string("\"s\""),
                           std::string("{\"GameHost\":"), "{\"CdnUrl\":\"" + std::string(70000, 'x') + "\"}",
                           "{\"CdnUrl\":" + std::string(1000, '[') + std::string(1000, ']') + "}"})
    EXPECT_FALSE(GameUrl::Parse(text)) << text.substr(0, 20);
}

}  // namespace
}  // namespace framework
