#pragma once
// A Lua 5.4 environment. The client runs every script in one, owned by script::MainEnv (main_env.h).
//
// Main thread only. Made with the standard libraries open but narrowed for downloaded scripts (sandbox.h:
// no commands, no native code, no bytecode, no debug library beyond tracebacks, os.exit as the
// application's quit), `print` writing to the engine's log, and every class exposed through
// script::Class installed (classes exposed later are installed then). Chunks are loaded as text only:
// precompiled bytecode is refused, since the interpreter does not verify it and a damaged chunk could
// corrupt memory.
//
// The scripts live within a memory budget (memory_budget.h; the setting scriptMemoryMiB): past it a
// script's allocation fails with Lua's "not enough memory" error, which ends the step in progress like
// any other script error (a LuaError to the C++ caller), and the environment stays usable. The texts the
// client stores for the scripts count against it too (ReserveStored). Every call into the scripts has a
// time limit (call_limit.h; the setting scriptCallSeconds).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <lua.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/function.h"
#include "script/memory_budget.h"
#include "script/reference.h"
#include "script/table.h"

namespace script {

class LuaEnv {
 public:
  static constexpr std::size_t kDefaultMemoryLimit = std::size_t{512} << 20;

  LuaEnv();  // with DefaultMemoryLimit()
  ~LuaEnv();
  LuaEnv(const LuaEnv&) = delete;
  LuaEnv& operator=(const LuaEnv&) = delete;

  // The environment `L` (its main state or one of its coroutines) belongs to.
  static LuaEnv& From(lua_State* L);

  lua_State* State() const { return L_; }
  const std::shared_ptr<detail::Anchor>& Anchor() const { return anchor_; }

  // The budget of environments made from now on (the settings set it at start); main thread.
  static void SetDefaultMemoryLimit(std::size_t bytes);
  static std::size_t DefaultMemoryLimit();
  // This environment's budget, in bytes; lowering it below MemoryInUse() refuses the next allocations
  // the scripts make until garbage collection brings the use back under it.
  void SetMemoryLimit(std::size_t bytes) { budget_.limit = bytes; }
  std::size_t MemoryLimit() const { return budget_.limit; }
  // What the scripts hold: the environment's own memory and what the client stores on their behalf.
  std::size_t MemoryInUse() const { return budget_.inUse; }

  // The texts the client keeps for the scripts (the script cache) count against the same budget, or a
  // script could store past it through the client. Reserves `bytes` and returns true when they fit, after
  // one full collection if they did not at first; false changes nothing. Main thread, not from inside an
  // allocation.
  bool ReserveStored(std::size_t bytes);
  // Gives back what ReserveStored took, when the text is dropped or replaced.
  void ReleaseStored(std::size_t bytes);

  Table Globals() const;
  Table NewTable() const;

  // Compiles `code` as one chunk named `chunkName` (error messages say "chunkName:line:"), with `env`
  // as its environment when given, else the globals. Throws LuaError for a syntax error.
  Reference Load(std::string_view code, std::string_view chunkName, const Table& env = {}) const;
  // Compiles and runs the chunk. Throws LuaError when it fails.
  void Run(std::string_view code, std::string_view chunkName, const Table& env = {}) const;
  // Runs the chunk and converts what it returns, e.g. Evaluate<int>("return 1 + 1").
  template <class R>
  R Evaluate(std::string_view code, std::string_view chunkName = "eval") const {
    return Function<R()>(Load(code, chunkName))();
  }

  // A module `require` can find: its code and the chunk name its messages carry.
  struct Module {
    std::string chunkName;
    std::string code;
  };
  // Given the name passed to `require`, the module, or none to let the next searcher try.
  using ModuleLoader = std::function<std::optional<Module>(const std::string& name)>;
  // Adds a searcher to package.searchers, right after the preload searcher: the loaders added last are
  // asked first. Scripts reach no module by any other way (sandbox.h).
  void AddLoader(ModuleLoader loader);
  // For loadfile and dofile: asks the loaders as require does and pushes the compiled chunk (true), or
  // pushes a message saying why there is none (false): no loader has `name`, or it does not compile.
  bool PushModuleChunk(lua_State* L, const std::string& name) const;

  // The periodic clean-up: one incremental collection step, then the userdata cache entries of engine
  // objects that are gone are released.
  void Tick();
  // Tick() for the class-wide tick of script-bound components in the engine frame `frameSerial`
  // (engine::Engine::FrameSerial()). Each component class ticks once a second, so several classes tend
  // to tick in the same frame: they share that frame's collection step (the first makes it), which the
  // next would repeat over the same heap for the little garbage the scripts made in between; the later
  // ticks count and sweep only.
  void TickInFrame(std::uint64_t frameSerial);
  std::uint64_t TickCount() const { return ticks_; }
  // Engine objects that currently have a userdata in the cache (for tests and diagnostics).
  std::size_t CachedObjectCount() const;

 private:
  // The cache sweep and the count of a tick.
  void Sweep();

  std::vector<ModuleLoader> loaders_;  // in the order added
  detail::MemoryBudget budget_;        // the allocator's user data: declared before L_, which it outlives
  lua_State* L_ = nullptr;
  std::shared_ptr<detail::Anchor> anchor_;
  std::uint64_t ticks_ = 0;
  std::uint64_t collectedInFrame_ = static_cast<std::uint64_t>(-1);  // frame of TickInFrame's last step
  std::uint64_t prunedAt_ = 0;  // engine::Object::DestroyedCount() at the last sweep of the object cache
};

// A handle to an environment that does not keep it open: Get() is nullptr once it closed.
class WeakEnv {
 public:
  WeakEnv() = default;
  explicit WeakEnv(const LuaEnv& env) : anchor_(env.Anchor()) {}
  LuaEnv* Get() const { return anchor_ && anchor_->L ? &LuaEnv::From(anchor_->L) : nullptr; }

 private:
  std::shared_ptr<detail::Anchor> anchor_;
};

}  // namespace script
