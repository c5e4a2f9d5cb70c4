#pragma once
// Frame routines: C++20 coroutines that a component starts and the engine advances once per frame.
//
//   engine::Routine Download(std::string url) {
//     co_await engine::NextFrame{};                       // resume next frame
//     co_await engine::Until([&] { return done; });       // resume on the first frame the test holds
//     co_await engine::Seconds{0.5};                      // resume once 0.5 s of game time have passed
//     co_await OtherRoutine();                            // run a nested routine to its end
//   }
//   component->StartRoutine(Download("..."));
//
// Starting a routine runs it at once, inside the starting call, up to its first wait. The engine resumes
// waiting routines once per frame after Update. A routine belongs to the component that started it and is
// stopped (its frame destroyed, so its locals' destructors run) when that component is destroyed or its
// object deactivated. An exception escaping a routine is logged at error level and ends that routine.
//
// Waits: NextFrame resumes on the next frame; Until checks its condition once per frame from the next
// frame on; Seconds counts game time from the moment of the wait (Seconds{0} still waits one frame).
// A nested routine starts at once inside the co_await and its parent resumes inside the same step in
// which the child ends; an exception from the child is rethrown at the parent's co_await.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

struct NextFrame {};
// The wait objects have constructors of their own, not aggregate initialisation alone, so that
// `Seconds(0.5)` and `Until([&] { ... })` read the same with every compiler the project builds with
// (clang 14, used for the fuzz build, lacks parenthesised aggregate initialisation).
struct Seconds {
  explicit Seconds(double s) : seconds(s) {}
  double seconds;
};
struct Until {
  explicit Until(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type;
  using handle_type = std::coroutine_handle<promise_type>;

  // What the innermost running frame of a routine waits on.
  enum class WaitKind { None, NextFrame, Seconds, Until, Nested };

  struct promise_type {
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;              // game time, for Seconds
    std::function<bool()> condition;  // for Until
    handle_type nested;               // on the outermost frame: the innermost child frame being awaited
    handle_type continuation;         // parent frame to resume when this one ends
    promise_type* root = nullptr;     // the outermost frame's promise; nullptr on the outermost frame
    std::exception_ptr error;

    Routine get_return_object() { return Routine(handle_type::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(handle_type h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // co_await forms
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(Seconds s);
    std::suspend_always await_transform(Until u);
    struct NestedAwaiter {
      Routine& child;
      bool await_ready() noexcept;
      std::coroutine_handle<> await_suspend(handle_type parent) noexcept;
      void await_resume();  // rethrows the child's exception
    };
    NestedAwaiter await_transform(Routine& child) { return {child}; }
    NestedAwaiter await_transform(Routine&& child) { return {child}; }
  };

  Routine() = default;
  explicit Routine(handle_type handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool Done() const { return !handle_ || handle_.done(); }
  handle_type Handle() const { return handle_; }
  handle_type Release() { return std::exchange(handle_, {}); }

  // The frame to resume next for an outermost frame `top`: the innermost nested frame, or `top` itself.
  static handle_type Innermost(handle_type top) { return top.promise().nested ? top.promise().nested : top; }
  // Whether the wait of `frame` is over at game time `now`. May throw (an Until condition).
  static bool Ready(handle_type frame, double now);

 private:
  handle_type handle_;
};

// Identifies one started routine of a component, for StopRoutine.
struct RoutineId {
  unsigned long long value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const RoutineId&) const = default;
};

}  // namespace engine
