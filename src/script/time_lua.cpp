/*
 * Exposes the engine's clocks to scripts as static properties. Each getter asks the current engine
 * when it is called, so registering them needs no running engine.
 */
#include "engine/engine.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

namespace {
// R is deduced from the member function passed in, so each clock keeps its own type; without a
// current engine a numeric clock reads 0.
template <class R>
R Clock(R (engine::Engine::*read)() const) {
  return engine::Engine::HasCurrent() ? (engine::Engine::Current().*read)() : R{};
}
}  // namespace

void BindTime() {
  Class<TimeApi>("Time")
      .StaticProperty("time", [] { return Clock(&engine::Engine::Time); })
      .StaticProperty("deltaTime", [] { return Clock(&engine::Engine::DeltaTime); })
      .StaticProperty("fixedTime", [] { return Clock(&engine::Engine::FixedTime); })
      .StaticProperty("frameCount", [] { return Clock(&engine::Engine::FrameCount); })
      .StaticProperty("realtimeSinceStartup", [] { return Clock(&engine::Engine::RealtimeSinceStartup); });
}

}  // namespace script
