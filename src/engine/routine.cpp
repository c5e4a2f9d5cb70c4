#include "engine/routine.h"

#include "engine/engine.h"

namespace engine {

namespace {

double Now() {
  return Engine::HasCurrent() ? Engine::Current().Time() : 0.0;
}

// Sums of frame times drift by a few ulps; a wait of 0.5 s after five 0.1 s frames must be over.
constexpr double kTimeTolerance = 1e-9;

}  // namespace

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(handle_type h) noexcept {
  promise_type& self = h.promise();
  if (!self.continuation) return std::noop_coroutine();
  // The parent becomes the innermost frame again and goes on inside this same step.
  promise_type* root = self.root;
  handle_type parent = self.continuation;
  root->nested = parent.promise().root ? parent : handle_type{};
  return parent;
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait = WaitKind::NextFrame;
  return {};
}

std::suspend_always Routine::promise_type::await_transform(Seconds s) {
  wait = WaitKind::Seconds;
  resumeAt = Now() + s.seconds;
  return {};
}

std::suspend_always Routine::promise_type::await_transform(Until u) {
  wait = WaitKind::Until;
  condition = std::move(u.condition);
  return {};
}

bool Routine::promise_type::NestedAwaiter::await_ready() noexcept {
  return child.Done();
}

std::coroutine_handle<> Routine::promise_type::NestedAwaiter::await_suspend(handle_type parent) noexcept {
  promise_type& p = parent.promise();
  promise_type& c = child.Handle().promise();
  p.wait = WaitKind::Nested;
  c.continuation = parent;
  c.root = p.root ? p.root : &p;
  c.root->nested = child.Handle();
  return child.Handle();  // the child runs at once, up to its first wait
}

void Routine::promise_type::NestedAwaiter::await_resume() {
  if (!child.Handle()) return;
  promise_type& c = child.Handle().promise();
  if (c.error) std::rethrow_exception(std::exchange(c.error, nullptr));
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

bool Routine::Ready(handle_type frame, double now) {
  promise_type& p = frame.promise();
  switch (p.wait) {
    case WaitKind::None:
    case WaitKind::NextFrame:
      return true;
    case WaitKind::Seconds:
      return now + kTimeTolerance >= p.resumeAt;
    case WaitKind::Until:
      return !p.condition || p.condition();
    case WaitKind::Nested:
      return false;  // the child is the innermost frame; it is asked instead
  }
  return true;
}

}  // namespace engine
