#pragma once
// Reports the end of a drag on the object's scroll view to its script as onEndDrag() (the drag data is
// not passed). durTime has no effect here; scripts may read and write it.

#include <vector>

#include "engine/component.h"
#include "engine/registry.h"
#include "engine/scroll_rect.h"
#include "lua/injection.h"
#include "lua/script_instance.h"
#include "script/table.h"

namespace lua {

class ScrollRectBehaviour : public engine::Component, public engine::EndDragHandler {
  ENGINE_COMPONENT(ScrollRectBehaviour)
  ScriptInstance<void()> script_{kCommonHooks, {"onEndDrag"}};
  static constexpr std::size_t kOnEndDrag = 0;

 public:
  static constexpr float GCInterval = 1.0f;
  static inline float lastGCTime = 0.0f;  // every ScrollRectBehaviour together

  engine::TextAssetRef luaScript;
  std::vector<Injection> injections;
  script::Table scriptEnv;
  float durTime = 0.0f;  // set to 2.0 after awake

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // The scroll view's end-of-drag notification: calls the script's onEndDrag().
  void OnEndDrag() override;
};

}  // namespace lua
