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

void ScrollRect::OnPointerMove(const PointerEventData& move) {
  if (move.delta == glm::vec2(0.0f)) return;
  dragging_ = true;
  RectTransform* moved = content.Get();
  if (!moved) return;
  // The content is laid out in the view's units, so the pointer's canvas units are scaled back.
  const glm::vec2 by{move.scale.x != 0.0f ? move.delta.x / move.scale.x : 0.0f,
                     move.scale.y != 0.0f ? move.delta.y / move.scale.y : 0.0f};
  if (horizontal) moved->anchoredPosition.x += by.x;
  if (vertical) moved->anchoredPosition.y += by.y;
}

void ScrollRect::EndPress() {
  if (!dragging_) return;
  dragging_ = false;
  EndDrag();
}

}  // namespace engine
