/*
 * Passes messages a manager does not own on to MsgCenter, and applies the engine settings when
 * GameManager wakes. RangeManager::SendMsg calls ToRouter for a foreign ID, and the router
 * forwards it to the owner.
 */
#include "framework/managers.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "framework/msg_center.h"

namespace framework {
namespace detail {

void LogManagerReady(ManagerID id) {
  engine::log::Info("{} ready", ManagerIDName(id));
}

void ToRouter(MsgBase& msg, bool viaAnalysis) {
  MsgCenter* center = MsgCenter::Instance();
  // Before the router wakes or after it is destroyed, the message is logged and dropped, not
  // queued.
  if (!center) {
    engine::log::Error("MsgCenter not ready, msg dropped, msgid == {}", msg.msgID);
    return;
  }
  if (viaAnalysis) {
    center->AnaysisMsg(msg);
  } else {
    center->SendMsg(msg);
  }
}

}  // namespace detail

void GameManager::Awake() {
  // The base call sets Instance and logs readiness, so it must stay in this override.
  RangeManager::Awake();
  auto& application = engine::Engine::Current().Application();
  application.SetRunInBackground(true);
  application.SetTargetFrameRate(kTargetFrameRate);
  application.SetSleepTimeout(engine::ApplicationSettings::kNeverSleep);
  // Read back, so the line shows what the engine now holds.
  engine::log::Info("engine settings in force: runInBackground={} targetFrameRate={} sleepTimeout={}",
                    application.RunInBackground(), application.TargetFrameRate(), application.SleepTimeout());
}

}  // namespace framework
