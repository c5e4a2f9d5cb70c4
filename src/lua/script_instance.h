#pragma once
// The one shape of a component that carries a script (LuaInterface, LuaBehaviour, LuaDelayAction,
// LongPress, ScrollRectBehaviour, NetMsgBehaviour, ProtocolBehaviour): it binds the script, holds the
// functions the component calls, calls them, releases everything at once, and owns the class-wide Lua
// tick.
//
// Binding, in this order, in the one environment of script::MainEnv:
//   1. a private environment table (the component's `scriptEnv`) whose metatable's "__index" is the
//      global table, so the script reads the globals and its own writes stay in the table;
//   2. "self" = the component;
//   3. every injection list of the component, in order, each entry as a global of the table (a later
//      entry of the same name overwrites an earlier one, also across lists);
//   4. the text of `luaScript` run as one chunk named after its asset (with none, the binding ends with
//      the error "<Class> on '<path>': no luaScript to run", or for a class that keeps its set-up
//      failures, with a std::runtime_error "no luaScript to run");
//   5. the class's lifecycle hooks, then its extra callbacks, looked up once in the table (the script's
//      own definitions, not the globals'), each by one loop over their names.
// A name that holds nothing has no function. A name that holds a value that cannot be called has no
// function either, with a warning naming it, so that one stray global (`start = 0`) does not end the
// binding. The component calls awake itself: what it sets between binding and awake differs per class.
//
// Script errors are not caught here: a LuaError propagates to the engine's callback boundary, which logs
// it with its traceback and ends that step only. An error in the chunk leaves every function unset.
//
// Per frame, a hook call is one read of the hook's registry index from an array and the call, with no
// table lookup, and the class-wide tick asks "is it due" once a frame per class. A class updated in
// batches (LuaBehaviour, engine/update_batch.h) makes a run's update calls with CallInProtectedRun inside
// one protected call, which an error ends; the run then goes on in a new one. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <lua.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "script/call.h"
#include "script/function.h"
#include "script/reference.h"
#include "script/table.h"

namespace lua {

// The lifecycle functions a carrier may call. Update comes first: its entry of the hook array is what
// every frame reads, next to the environment's state (see ScriptCore's members).
enum class Hook : std::uint8_t { Update, Awake, Start, LateUpdate, FixedUpdate, OnDestroy, OnEnable };
inline constexpr std::size_t kHookCount = 7;
// The script's names of the hooks, indexed by Hook.
inline constexpr std::array<const char*, kHookCount> kHookNames = {
    "update", "awake", "start", "lateUpdate", "fixedUpdate", "ondestroy", "onEnable"};
// The order the hooks are looked up in (which is the order of the warnings about them).
inline constexpr std::array<Hook, kHookCount> kHookLookupOrder = {
    Hook::Awake,       Hook::Start,     Hook::Update,  Hook::LateUpdate,
    Hook::FixedUpdate, Hook::OnDestroy, Hook::OnEnable};

// A set of hooks, one bit per Hook.
using HookSet = std::uint8_t;
constexpr HookSet Hooks(std::initializer_list<Hook> hooks) {
  HookSet set = 0;
  for (Hook hook : hooks)
    set = static_cast<HookSet>(set | (1u << static_cast<unsigned>(hook)));
  return set;
}
// The hooks of every carrier of the Lua host; the network carriers call none.
inline constexpr HookSet kCommonHooks =
    Hooks({Hook::Awake, Hook::Start, Hook::Update, Hook::FixedUpdate, Hook::OnDestroy});

// Engine time in seconds of the current frame (0 without an engine).
inline float EngineTime() {
  const engine::Engine* current = engine::Engine::CurrentOrNull();
  return current ? static_cast<float>(current->Time()) : 0.0f;
}

// The class-wide Lua tick of the carrier class C, asked by each of its components every frame after the
// script's update: when more than C::GCInterval seconds of engine time passed since C::lastGCTime, the
// main environment is ticked and C::lastGCTime set to the engine's time read after the tick. Each class
// keeps its own lastGCTime, so every class ticks at most once a second whatever the number of its
// components. Whether the tick is due changes only when a frame begins or the class ticks, so the first
// component of C to ask in a frame answers for the rest.
template <class C>
void TickClass();

// What binding without a script does: log the error and end the binding, or throw it to a class that
// keeps its set-up failures (ProtocolBehaviour).
enum class MissingScript : bool { kLogged, kThrown };

// The non-template part of ScriptInstance.
class ScriptCore {
 public:
  ScriptCore(const ScriptCore&) = delete;
  ScriptCore& operator=(const ScriptCore&) = delete;

  // Whether the script defined `hook` (and the class calls it).
  bool Has(Hook hook) const { return hooks_[static_cast<std::size_t>(hook)] != LUA_NOREF; }
  // Calls `hook` when the script defined it.
  void Call(Hook hook) const {
    const int ref = hooks_[static_cast<std::size_t>(hook)];
    if (ref == LUA_NOREF) return;
    // An engine callback: the message handler is at index 1.
    if (script::detail::AtBaseLevel(L_)) return script::detail::CallAtBaseLevel(L_, ref);
    CallNested(ref);
  }
  // Calls `hook` when the script defined it, with lua_call: inside a batch's protected call
  // (script::detail::RunAtBaseLevel), to which an error unwinds.
  void CallInProtectedRun(Hook hook) const {
    const int ref = hooks_[static_cast<std::size_t>(hook)];
    if (ref == LUA_NOREF) return;
    lua_rawgeti(L_, LUA_REGISTRYINDEX, ref);
    lua_call(L_, 0, 0);
  }

 protected:
  ScriptCore(HookSet hooks, MissingScript missingScript) : wanted_(hooks), missingScript_(missingScript) {
    hooks_.fill(LUA_NOREF);
  }
  ~ScriptCore();

  // Steps 1 to 4 of the binding; false when there was no script to run.
  bool Prepare(engine::Component& self, const engine::TextAssetRef& luaScript, script::Table& scriptEnv,
               const std::function<void(const script::Table&)>& inject);
  // Step 5: the hooks, then the callbacks named `callbackNames` into `callbacks` (an absent one is
  // emptied), each name read once from the table.
  void LookUpFunctions(const script::Table& scriptEnv, std::span<const char* const> callbackNames,
                       std::span<script::Reference* const> callbacks);
  void DropHooks();

 private:
  [[gnu::noinline]] void CallNested(int ref) const;
  // Pushes the value under `name` of the table at the top of the stack and answers true when it can be
  // called; else pushes nothing and answers false, with a warning for a value that is not nil.
  bool PushCallable(const char* name) const;

  // First, at the head of the carrier's own members, which the engine's frame fetches with the
  // component's head (engine/tick_list.h): what an update call reads.
  lua_State* L_ = nullptr;
  std::array<int, kHookCount> hooks_;  // registry indexes by Hook, LUA_NOREF for none
  HookSet wanted_;
  MissingScript missingScript_;
  std::string owner_;  // "<Class> on '<path>'", for the log lines of the binding
  std::shared_ptr<script::detail::Anchor> anchor_;
};

namespace detail {
template <class... Sigs>
struct FirstSignature {
  using type = void();
};
template <class Sig, class... Rest>
struct FirstSignature<Sig, Rest...> {
  using type = Sig;
};
}  // namespace detail

// A ScriptCore with the class's extra callbacks, one of each signature in Sigs, looked up under the
// names given at construction and reached by their index: Callback<0>() is the first. When every
// callback has the same signature, Callback(i) also chooses one at run time.
template <class... Sigs>
class ScriptInstance : public ScriptCore {
  using First = typename detail::FirstSignature<Sigs...>::type;
  static constexpr bool kOneSignature = sizeof...(Sigs) > 0 && (std::is_same_v<Sigs, First> && ...);
  // An array when the signatures are all one, so that an index known only at run time reaches them.
  using Callbacks = std::conditional_t<kOneSignature, std::array<script::Function<First>, sizeof...(Sigs)>,
                                       std::tuple<script::Function<Sigs>...>>;

 public:
  // `hooks`: the lifecycle functions the class calls (the others are not looked up); `callbackNames`:
  // the script's names of the extra callbacks, in the order of Sigs.
  explicit ScriptInstance(HookSet hooks, std::array<const char*, sizeof...(Sigs)> callbackNames = {},
                          MissingScript missingScript = MissingScript::kLogged)
      : ScriptCore(hooks, missingScript), callbackNames_(callbackNames) {}

  // Binds the script of `self` (steps 1 to 5 above) with the injection lists `injections` (records with
  // `name` and `value`); false when there was no script to run. Throws the chunk's LuaError.
  template <class... Lists>
  bool Bind(engine::Component& self, const engine::TextAssetRef& luaScript, script::Table& scriptEnv,
            const Lists&... injections) {
    auto inject = [&](const script::Table& table) { (SetAll(table, injections), ...); };
    if (!Prepare(self, luaScript, scriptEnv, inject)) return false;
    std::array<script::Reference*, sizeof...(Sigs)> slots = std::apply(
        [](auto&... callback) { return std::array<script::Reference*, sizeof...(Sigs)>{&callback...}; },
        callbacks_);
    LookUpFunctions(scriptEnv, callbackNames_, slots);
    return true;
  }

  // The extra callback I (empty when the script has none).
  template <std::size_t I>
  const auto& Callback() const {
    return std::get<I>(callbacks_);
  }
  // The extra callback `index`, of the one signature all of them have.
  const script::Function<First>& Callback(std::size_t index) const requires kOneSignature {
    return callbacks_[index];
  }

  // Drops every hook and callback.
  void DropFunctions() {
    DropHooks();
    std::apply([](auto&... callback) { (callback.Reset(), ...); }, callbacks_);
  }
  // The destruction step's release: every function, then `scriptEnv`, then the injection lists.
  template <class... Lists>
  void Reset(script::Table& scriptEnv, Lists&... injections) {
    DropFunctions();
    scriptEnv.Reset();
    (injections.clear(), ...);
  }

 private:
  template <class List>
  static void SetAll(const script::Table& table, const List& list) {
    for (const auto& injection : list)
      table.Set(injection.name, injection.value);
  }

  std::array<const char*, sizeof...(Sigs)> callbackNames_;
  Callbacks callbacks_;
};

namespace detail {
// Ticks the main environment when more than `interval` seconds passed since `lastGCTime`.
void TickIfDue(float& lastGCTime, float interval);
}  // namespace detail

template <class C>
void TickClass() {
  static constinit std::uint64_t askedInFrame = 0;  // engine::Engine::FrameSerial() of the last ask
  const std::uint64_t frame = engine::Engine::FrameSerial();
  if (frame == askedInFrame) return;
  askedInFrame = frame;
  detail::TickIfDue(C::lastGCTime, C::GCInterval);
}

}  // namespace lua
