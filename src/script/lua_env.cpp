#include "script/lua_env.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/run_faults.h"
#include "script/call.h"
#include "script/call_limit.h"
#include "script/callable.h"
#include "script/class_info.h"
#include "script/error.h"
#include "script/sandbox.h"

namespace script {

namespace {

std::size_t defaultMemoryLimit = LuaEnv::kDefaultMemoryLimit;

constexpr int kGcStepSizeLog2 = 10;

// An error outside every protected call. The binding layer makes every call protected, so this means a
// broken invariant, and nothing sane can follow it.
int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  engine::ReportFault(
      engine::FaultKind::Error, engine::LogLevel::Error,
      std::string_view(std::string("unprotected Lua error: ") + (message ? message : "(not a string)")));
  std::abort();
}

void WriteInfo(const char* text, std::size_t length) noexcept {
  try {
    engine::log::Info(std::string_view(text, length));
  } catch (...) {
  }
}

// print(...) writes one information line to the engine's log, the values separated by tabs.
int Print(lua_State* L) {
  int count = lua_gettop(L);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (int i = 1; i <= count; ++i) {
    if (i > 1) luaL_addchar(&buffer, '\t');
    luaL_tolstring(L, i, nullptr);
    luaL_addvalue(&buffer);
  }
  luaL_pushresult(&buffer);
  std::size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  WriteInfo(text, length);
  return 0;
}

std::string ChunkName(std::string_view name) {
  return "@" + std::string(name);
}

// Compiles `code` as text, pushing the function or the error message. Compiling is protected, so a
// chunk too big for the memory budget fails with the memory error's status.
int LoadText(lua_State* L, std::string_view code, const std::string& chunkName) {
  detail::RefusableRegion region;
  return luaL_loadbufferx(L, code.data(), code.size(), chunkName.c_str(), "t");
}

}  // namespace

namespace detail {
const std::shared_ptr<Anchor>& AnchorOf(lua_State* L) {
  return LuaEnv::From(L).Anchor();
}
}  // namespace detail

void LuaEnv::SetDefaultMemoryLimit(std::size_t bytes) {
  defaultMemoryLimit = bytes;
}

std::size_t LuaEnv::DefaultMemoryLimit() {
  return defaultMemoryLimit;
}

LuaEnv::LuaEnv() : anchor_(std::make_shared<detail::Anchor>()) {
  budget_.limit = defaultMemoryLimit;
  L_ = lua_newstate(detail::BudgetedAllocate, &budget_);
  if (!L_) throw std::bad_alloc();
  *static_cast<LuaEnv**>(lua_getextraspace(L_)) = this;
  lua_atpanic(L_, Panic);
  luaL_openlibs(L_);
  detail::InstallSandbox(L_);
  detail::WatchState(L_);
  lua_pushcfunction(L_, Print);
  lua_setglobal(L_, "print");
  anchor_->L = L_;
  detail::ClassRegistry::Instance().Attach(L_);
  // Incremental steps of 1 KB of allocation's worth (Lua's default is 8 KB). Besides the steps that
  // allocation makes, the periodic tick makes one a second: at the default size a step is a whole
  // collection of any heap up to a few hundred KB, a pause of a fifth of a millisecond in the frame
  // that ticks. The pause and step multiplier, which set the collector's pace, keep their defaults, so
  // the same work is spread over more, shorter steps.
  lua_gc(L_, LUA_GCINC, 0, 0, kGcStepSizeLog2);
  // Kept at the bottom of the main state's stack for calls made while no script runs.
  lua_settop(L_, 0);
  detail::PushMessageHandler(L_);
}

LuaEnv::~LuaEnv() {
  detail::ClassRegistry::Instance().Detach(L_);
  anchor_->L = nullptr;
  detail::UnwatchState(L_);
  lua_close(L_);
}

LuaEnv& LuaEnv::From(lua_State* L) {
  return **static_cast<LuaEnv**>(lua_getextraspace(L));
}

Table LuaEnv::Globals() const {
  detail::StackGuard guard(L_);
  lua_pushglobaltable(L_);
  return Table(L_, -1);
}

Table LuaEnv::NewTable() const {
  return Table::New(L_);
}

Reference LuaEnv::Load(std::string_view code, std::string_view chunkName, const Table& env) const {
  detail::StackGuard guard(L_);
  std::string name = ChunkName(chunkName);
  if (LoadText(L_, code, name) != LUA_OK) {
    const char* message = lua_tostring(L_, -1);
    throw LuaError(message ? message : "cannot load chunk " + std::string(chunkName), "");
  }
  if (env.Valid()) {
    env.Push(L_);
    if (!lua_setupvalue(L_, -2, 1)) lua_pop(L_, 1);
  }
  return Reference(L_, -1);
}

void LuaEnv::Run(std::string_view code, std::string_view chunkName, const Table& env) const {
  Function<void()>(Load(code, chunkName, env))();
}

void LuaEnv::AddLoader(ModuleLoader loader) {
  loaders_.push_back(loader);
  auto searcher = [loader = std::move(loader)](lua_State* L, std::string name) -> Pushed {
    std::optional<Module> module = loader(name);
    if (!module) {
      lua_pushfstring(L, "no cached script for module '%s'", name.c_str());
      return {1};
    }
    std::string chunk = ChunkName(module->chunkName);
    if (LoadText(L, module->code, chunk) != LUA_OK) {
      const char* message = lua_tostring(L, -1);
      throw Error("error loading module '" + name + "' from the script cache:\n\t" +
                  (message ? message : "(no message)"));
    }
    lua_pushstring(L, module->chunkName.c_str());
    return {2};
  };

  detail::StackGuard guard(L_);
  luaL_getsubtable(L_, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  lua_pushliteral(L_, "package");
  if (lua_rawget(L_, -2) != LUA_TTABLE) throw Error("the package library is not open");
  lua_pushliteral(L_, "searchers");
  if (lua_rawget(L_, -2) != LUA_TTABLE) throw Error("package.searchers is missing");
  int searchers = lua_gettop(L_);
  auto count = static_cast<lua_Integer>(lua_rawlen(L_, searchers));
  for (lua_Integer i = count; i >= 2; --i) {
    lua_rawgeti(L_, searchers, i);
    lua_rawseti(L_, searchers, i + 1);
  }
  detail::PushNative(L_, detail::MakeCallable("module searcher", std::move(searcher)));
  lua_rawseti(L_, searchers, count >= 1 ? 2 : 1);
}

bool LuaEnv::PushModuleChunk(lua_State* L, const std::string& name) const {
  for (auto loader = loaders_.rbegin(); loader != loaders_.rend(); ++loader) {
    std::optional<Module> module = (*loader)(name);
    if (!module) continue;
    if (LoadText(L, module->code, ChunkName(module->chunkName)) == LUA_OK) return true;
    const char* message = lua_tostring(L, -1);
    std::string text = "error loading module '" + name + "' from the script cache:\n\t" +
                       (message ? message : "(no message)");
    lua_pop(L, 1);
    lua_pushlstring(L, text.data(), text.size());
    return false;
  }
  lua_pushfstring(L, "no cached script for module '%s'", name.c_str());
  return false;
}

bool LuaEnv::ReserveStored(std::size_t bytes) {
  auto fits = [&] { return bytes <= budget_.limit && budget_.inUse <= budget_.limit - bytes; };
  if (!fits()) lua_gc(L_, LUA_GCCOLLECT);  // within the call that stores, if any
  if (!fits()) return false;
  budget_.inUse += bytes;
  return true;
}

void LuaEnv::ReleaseStored(std::size_t bytes) {
  budget_.inUse -= std::min(bytes, budget_.inUse);
}

void LuaEnv::Tick() {
  lua_gc(L_, LUA_GCSTEP, 0);
  Sweep();
}

void LuaEnv::TickInFrame(std::uint64_t frameSerial) {
  if (frameSerial != collectedInFrame_) {
    collectedInFrame_ = frameSerial;
    lua_gc(L_, LUA_GCSTEP, 0);
  }
  Sweep();
}

void LuaEnv::Sweep() {
  // The sweep of the object cache walks every cached userdata; it finds nothing while no object died.
  if (std::uint64_t destroyed = engine::Object::DestroyedCount(); destroyed != prunedAt_) {
    detail::PruneObjectCache(L_);
    prunedAt_ = destroyed;
  }
  ++ticks_;
}

std::size_t LuaEnv::CachedObjectCount() const {
  detail::StackGuard guard(L_);
  return detail::PruneObjectCache(L_);
}

}  // namespace script
