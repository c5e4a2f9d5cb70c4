/*
 * Attaches the asset, network and audio components once when the scripts report ready, and
 * destroys a UI child on request.
 */
#include "framework/start_up.h"

#include "engine/log.h"

namespace framework {

void MainOthers::Awake() {
  msgIDs = {MsgId(UIEvent::CheckInitialFinish)};
  RegistSelf(this);
}

void MainOthers::ProcessEvent(MsgBase& tmpMsg) {
  if (tmpMsg.msgID != MsgId(UIEvent::CheckInitialFinish)) return;
  if (attached_) {
    engine::log::Warning("MainOthers: loaders already attached, msgid == {} ignored", tmpMsg.msgID);
    return;
  }
  // Set before the loop, so a repeated ID arriving while the components are still being added is
  // already refused.
  attached_ = true;
  engine::GameObject* object = GetGameObject();
  for (std::string_view type : kAttached)
    object->AddComponent(type);
}

void Load::UnloadClick() {
  engine::GameObject* root = RootObj.Get();
  if (root && root->ChildCount() > 0) engine::Destroy(root->Child(0));
}

}  // namespace framework
