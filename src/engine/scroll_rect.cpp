#include "engine/scroll_rect.h"

#include "engine/game_object.h"

namespace engine {

void ScrollRect::EndDrag() {
  if (!IsActiveAndEnabled()) return;
  Ref<ScrollRect> self(this);
  onEndDrag.Invoke();
  if (!self || !GetGameObject()) return;
  // Handlers are taken first and re-checked before each call: one may destroy or disable another.
  std::vector<Ref<Component>> handlers;
  for (const auto& component : GetGameObject()->Components())
    if (dynamic_cast<EndDragHandler*>(component.get())) handlers.emplace_back(component.get());
  for (const auto& handler : handlers) {
    Component* component = handler.Get();
    if (component && !component->IsDestroying() && component->IsActiveAndEnabled())
      dynamic_cast<EndDragHandler*>(component)->OnEndDrag();
  }
}

}  // namespace engine
