// A frame in steady state allocates nothing of its own: the frame loop is the hot path.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/engine.h"

// Sanitizer builds keep their own allocator, whose new/delete checks the other tests of this program want.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ENGINE_COUNTS_ALLOCATIONS 0
#else
#define ENGINE_COUNTS_ALLOCATIONS 1
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

#if ENGINE_COUNTS_ALLOCATIONS
// Counting replacements for this test program; they only count while a test asks them to.
void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#endif

namespace enginetest {
namespace {

using engine::Engine;
using engine::GameObject;

class Busy : public engine::Component {
  ENGINE_COMPONENT(Busy)

 public:
  void Start() override {
    StartRoutine(EveryFrame());
    StartRoutine(Timed());
  }
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++updates; }
  void LateUpdate() override { ++late; }
  engine::Routine EveryFrame() {
    for (;;) {
      ++steps;
      co_await engine::NextFrame{};
    }
  }
  engine::Routine Timed() {
    for (;;)
      co_await engine::Seconds{0.05};
  }
  long fixed = 0, updates = 0, late = 0, steps = 0;
};

TEST(FrameAllocation, SteadyStateFramesAllocateNothing) {
  if (!ENGINE_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under sanitizers";
  Engine engine;
  std::vector<Busy*> busy;
  for (int i = 0; i < 50; ++i) {
    GameObject* parent = GameObject::Create("parent");
    busy.push_back(GameObject::Create("child", parent)->AddComponent<Busy>());
  }
  int polls = 0, posted = 0;
  engine.AddFrameService([&polls] { ++polls; });
  auto frame = [&] {
    engine.Post([&posted] { ++posted; });  // small enough to live inside the std::function
    engine.Step();
  };
  for (int i = 0; i < 5; ++i)
    frame();  // warm up: queues and lists reach their sizes

  allocations = 0;
  counting = true;
  for (int i = 0; i < 20; ++i)
    frame();
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(polls, 25);
  EXPECT_EQ(posted, 25);
  EXPECT_EQ(busy.front()->steps, 25);
}

}  // namespace
}  // namespace enginetest
