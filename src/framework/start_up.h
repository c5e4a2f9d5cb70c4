#pragma once
// The start-up components of the UI range.

#include <array>
#include <string_view>

#include "engine/game_object.h"
#include "engine/object.h"
#include "framework/component_bases.h"

namespace framework {

// Waits for UIEvent::CheckInitialFinish (3000), sent once the scripts are ready, and then attaches to its
// own object, in this order, the asset loader facade, the resource loader, the network component and the
// audio controller (by registry type name, so the modules that own them need not be known here). Those
// register their asset, network and audio IDs when they wake, so nothing listens to those IDs before.
// Any other ID is ignored, and so is a second 3000: attaching the loaders twice would answer every asset
// and network request twice.
class MainOthers : public UIBase {
  ENGINE_COMPONENT(MainOthers)

 public:
  static constexpr std::array<std::string_view, 4> kAttached = {"ILoaderManager", "NativeResLoader", "Tcp",
                                                                "AudioController"};

  void Awake() override;
  void ProcessEvent(MsgBase& tmpMsg) override;

  bool LoadersAttached() const { return attached_; }

 private:
  bool attached_ = false;
};

// A UI helper with an unload button; registers no IDs and takes no part in start-up.
class Load : public UIBase {
  ENGINE_COMPONENT(Load)

 public:
  engine::Ref<engine::GameObject> RootObj;

  // Destroys the first child of RootObj (nothing when it has none or is gone).
  void UnloadClick();
};

// A plain record of the UI range, without fields.
class UIEventMsg {};

}  // namespace framework
