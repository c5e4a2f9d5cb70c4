#pragma once
// A list of listeners of a C++ event (engine/callbacks.h) as scripts see it: Event (no arguments),
// FloatEvent (a number) and BoolEvent (a boolean), each with
//
//   event:AddListener(f)      f runs on every event, after the listeners added before it
//   event:RemoveListener(f)   every listener added as f (the same function value) is removed
//   event:RemoveAllListeners()
//   event:Invoke(...)         runs the listeners now, as the event would
//
// A listener that raises is logged at error level like any script error, and the listeners after it
// still run. A listener added by a script bound to a component (its environment's `self`) dies with that
// component: it no longer runs and its function is released. The handle itself holds the event's owner
// weakly; using it once the owner is gone raises a Lua error.

#include <cstdint>
#include <functional>
#include <lua.hpp>
#include <memory>
#include <utility>

#include "engine/callbacks.h"
#include "engine/component.h"
#include "engine/guard.h"
#include "script/error.h"
#include "script/function.h"

namespace script {

namespace detail {
// The component whose script made the function `listener` (the `self` of its environment), or an empty
// handle for a function of no component's script.
engine::Ref<engine::Component> ScriptOwnerOf(const Reference& listener);
// The key a listener is found by again: the function value's identity.
std::uintptr_t ListenerKey(const Reference& listener);
}  // namespace detail

template <class... Args>
class ListenerList {
 public:
  using Events = engine::Callbacks<Args...>;
  // `resolve` gives the event while its owner lives, nullptr after.
  explicit ListenerList(std::function<Events*()> resolve) : resolve_(std::move(resolve)) {}

  void AddListener(Function<void(Args...)> listener) {
    Events& events = Require();
    if (!listener) throw Error("AddListener: a function is expected");
    const std::uintptr_t key = detail::ListenerKey(listener);
    engine::Ref<engine::Component> owner = detail::ScriptOwnerOf(listener);
    const bool owned = static_cast<bool>(owner);
    auto held = std::make_shared<Held>(Held{std::move(listener), std::move(owner), owned});
    events.AddListener(
        [held](Args... args) {
          if (!held->function) return;
          if (held->owned && (!held->owner || held->owner->IsDestroying())) {
            held->function.Reset();  // its script's object is gone: so is the listener
            return;
          }
          engine::Guarded([&] { held->function(args...); });
        },
        key);
  }
  void RemoveListener(Function<void(Args...)> listener) {
    Events& events = Require();
    if (listener) events.RemoveListenersWithKey(detail::ListenerKey(listener));
  }
  void RemoveAllListeners() { Require().RemoveAllListeners(); }
  void Invoke(Args... args) { Require().Invoke(args...); }

 private:
  struct Held {
    Function<void(Args...)> function;
    engine::Ref<engine::Component> owner;
    bool owned;
  };
  Events& Require() {
    Events* events = resolve_ ? resolve_() : nullptr;
    if (!events) throw Error("the event's owner is gone");
    return *events;
  }
  std::function<Events*()> resolve_;
};

using Event = ListenerList<>;
using FloatEvent = ListenerList<float>;
using BoolEvent = ListenerList<bool>;

// The event `member` of the component `owner`, held weakly.
template <class C, class... Args>
ListenerList<Args...> ListenersOf(C& owner, engine::Callbacks<Args...> C::*member) {
  return ListenerList<Args...>([ref = engine::Ref<C>(&owner), member]() -> engine::Callbacks<Args...>* {
    C* alive = ref.Get();
    return alive ? &(alive->*member) : nullptr;
  });
}

void BindListenerLists();  // Event, FloatEvent, BoolEvent

}  // namespace script
