#pragma once
// The boundary of one engine callback (lifecycle call, routine step, posted action, service poll): an
// exception escaping it is logged at error level with its what() text, and the caller goes on.

#include <exception>
#include <utility>

#include "engine/log.h"

namespace engine {

namespace detail {
extern int callbackDepth;  // main thread only
void LogEscaped(std::exception_ptr error);
}  // namespace detail

// Runs `call` inside the boundary. Returns false when it threw.
template <class F>
bool Guarded(F&& call) {
  struct Depth {
    Depth() { ++detail::callbackDepth; }
    ~Depth() { --detail::callbackDepth; }
  } depth;
  try {
    std::forward<F>(call)();
    return true;
  } catch (...) {
    detail::LogEscaped(std::current_exception());
    return false;
  }
}

}  // namespace engine
