#pragma once
// Reports the end of a drag on the object's scroll view to its script as onEndDrag() (the drag data is
// not passed). durTime has no effect here; scripts may read and write it.

#include <vector>

#include "engine/component.h"
#include "engine/registry.h"
#include "engine/scroll_rect.h"
#include "lua/injection.h"
#include "lua/script_carrier.h"
#include "script/table.h"

namespace lua {

class ScrollRectBehaviour : public ScriptCarrier<ScrollRectBehaviour, engine::Component, void()>,
                            public engine::EndDragHandler {
  ENGINE_COMPONENT(ScrollRectBehaviour)
  static constexpr std::size_t kOnEndDrag = 0;

 public:
  std::vector<Injection> injections;
  float durTime = 0.0f;  // set to 2.0 after awake

  ScrollRectBehaviour() : ScriptCarrier(kCommonHooks, {"onEndDrag"}) {}
  auto InjectionLists() { return std::tie(injections); }

  // Binds and calls awake, then durTime = 2.0 (also when awake set it).
  void Awake() override;

  // The scroll view's end-of-drag notification: calls the script's onEndDrag().
  void OnEndDrag() override;
};

}  // namespace lua
