/*
 * Carries input events from a mutex-guarded queue to app listeners and pressed UI elements.
 * Deliver takes the whole queue and passes each event to DeliverOne, which sends app events to
 * callbacks, a down to Begin and other pointer events to Continue. Begin picks the receiving
 * object and records it in presses_ under the pointer's id; Continue looks that entry up, so a
 * drag stays with the object that took the down, wherever the pointer goes. Handlers are kept as
 * Refs and checked again just before each call.
 */
#include "engine/input.h"

#include <array>
#include <utility>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/guard.h"
#include "engine/log.h"
#include "engine/pointer_handler.h"
#include "engine/ui_layout.h"

namespace engine {
namespace {

// Indexed by the value of InputKind, so the order here must follow the enum; both name lookups
// below rely on it.
constexpr std::array<const char*, 8> kKindNames = {"down",  "move",   "up",   "cancel",
                                                   "pause", "resume", "back", "close"};

bool IsPointer(InputKind kind) {
  return kind == InputKind::Down || kind == InputKind::Move || kind == InputKind::Up ||
         kind == InputKind::Cancel;
}

PointerHandler* HandlerOf(Component* component) {
  if (!component || component->IsDestroying() || !component->IsActiveAndEnabled()) return nullptr;
  return dynamic_cast<PointerHandler*>(component);
}

// The event as the receiving element sees it; `placed` is nullptr when the element is no longer laid
// out (it was hidden during the press).
PointerEventData DataFor(const InputEvent& event, glm::vec2 last, const PlacedObject* placed) {
  PointerEventData data;
  data.pointer = event.pointer;
  data.position = event.position;
  // Begin passes the event's own position as `last`, so a down has a delta of zero.
  data.delta = event.position - last;
  if (placed) {
    data.localPosition = placed->LocalPoint(event.position);
    data.elementSize = placed->local.size;
    data.scale = placed->placement.scale;
    data.inside = placed->screen.Contains(event.position);  // a plain object: the rectangle it sits in
  }
  return data;
}

}  // namespace

const char* InputKindName(InputKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)];
}

bool InputKindNamed(std::string_view name, InputKind& kind) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (name != kKindNames[i]) continue;
    kind = static_cast<InputKind>(i);
    return true;
  }
  return false;
}

void Input::Queue(const InputEvent& event) {
  std::lock_guard lock(queueMutex_);
  if (queued_.size() >= kMaxQueued) {
    ++dropped_;
    return;
  }
  queued_.push_back(event);
}

void Input::QueueTap(glm::vec2 point, int pointer) {
  Queue({InputKind::Down, pointer, point});
  Queue({InputKind::Up, pointer, point});
}

bool Input::QueueTapOn(const GameObject& object, std::optional<glm::vec2> at, int pointer) {
  GameObject* root = const_cast<GameObject*>(&object);
  while (root->Parent())
    root = root->Parent();
  // Only the tree holding `object` is laid out, so an element of another root lying over it goes
  // unnoticed here; the hit test at delivery decides who gets the tap.
  const std::vector<PlacedObject> layout = LayOutScene({root}, screenSize_);
  const PlacedObject* placed = FindPlaced(layout, &object);
  if (!placed || !placed->ownRect || placed->screen.size.x <= 0 || placed->screen.size.y <= 0) return false;
  const glm::vec2 local = at ? *at : placed->local.size * 0.5f;
  // From the element's own units to canvas units: with local.min (-50, -20), size (100, 40), scale
  // 2 and offset (300, 200), the middle is local (50, 20) and lands on (300, 200), while `at` (0,
  // 0) lands on (200, 160).
  QueueTap(placed->placement.offset + placed->placement.scale * (placed->local.min + local), pointer);
  return true;
}

void Input::Deliver(const std::function<std::vector<GameObject*>()>& roots, std::uint64_t frame) {
  std::size_t dropped = 0;
  {
    std::lock_guard lock(queueMutex_);
    if (queued_.empty() && dropped_ == 0) return;
    // Swapping keeps the lock short and lets a listener call Queue during delivery: its event goes
    // to queued_ for a later delivery, not into the vector being walked.
    queued_.swap(delivering_);
    std::swap(dropped, dropped_);
  }
  if (dropped > 0)
    log::Warning("input: {} of the events for one frame dropped: at most {} wait for a frame", dropped,
                 kMaxQueued);
  // Asked again for each event: a listener of one may add or destroy roots.
  for (const InputEvent& event : delivering_) {
    if (observer_) observer_(frame, event);
    Guarded([&] { DeliverOne(roots(), event); });
  }
  delivering_.clear();
}

void Input::DeliverOne(const std::vector<GameObject*>& roots, const InputEvent& event) {
  switch (event.kind) {
    case InputKind::Pause:
      return onPause_.Invoke(true);
    case InputKind::Resume:
      return onPause_.Invoke(false);
    case InputKind::Back:
      return onBack_.Invoke();
    case InputKind::Close:
      return QuitApplication(0);
    case InputKind::Down:
      return Begin(roots, event);
    default:
      if (IsPointer(event.kind)) Continue(roots, event);
  }
}

void Input::Begin(const std::vector<GameObject*>& roots, const InputEvent& event) {
  // The cancel goes through Continue, which erases the old press before the count below, so a
  // replaced press takes no place of its own.
  if (presses_.contains(event.pointer)) Continue(roots, {InputKind::Cancel, event.pointer, event.position});
  if (presses_.size() >= kMaxPointers) {
    log::Warning("input: pointer {} ignored: {} pointers are down already", event.pointer, kMaxPointers);
    return;
  }
  const std::vector<PlacedObject> layout = LayOutScene(roots, screenSize_);
  const PlacedObject* hit = HitTest(layout, event.position);
  if (!hit) return;
  // When no object up to the root has a usable handler, nothing is recorded, and Continue ignores
  // the pointer's later moves and its up.
  for (const GameObject* at = hit->object; at; at = at->Parent()) {
    Press press{Ref<GameObject>(const_cast<GameObject*>(at)), {}, event.position};
    for (const auto& component : at->Components())
      if (HandlerOf(component.get())) press.handlers.emplace_back(component.get());
    if (press.handlers.empty()) continue;
    const PointerEventData data = DataFor(event, event.position, FindPlaced(layout, at));
    // The press is stored before any handler runs, so the later up still finds it if one throws;
    // the loop walks its own copy, apart from presses_.
    const std::vector<Ref<Component>> handlers = press.handlers;
    presses_[event.pointer] = std::move(press);
    // Re-checked before each call: a handler may destroy or disable another.
    for (const auto& handler : handlers)
      if (PointerHandler* receiver = HandlerOf(handler.Get())) receiver->OnPointerDown(data);
    return;
  }
}

void Input::Continue(const std::vector<GameObject*>& roots, const InputEvent& event) {
  auto found = presses_.find(event.pointer);
  if (found == presses_.end()) return;  // a move without a press (hover), or the end of an ignored one
  const bool ends = event.kind == InputKind::Up || event.kind == InputKind::Cancel;
  // Copied or moved out before `last` is updated, because the delta needs the old point: from (10,
  // 10) to (14, 10) gives (4, 0). An ending press leaves the map before its handlers run, so an
  // exception cannot keep the pointer down.
  Press press = ends ? std::move(found->second) : found->second;
  if (ends) {
    presses_.erase(found);
  } else {
    found->second.last = event.position;
  }
  GameObject* receiver = press.receiver.Get();
  // The receiver is gone; an up or cancel has already freed the pointer's entry above.
  if (!receiver) return;
  const std::vector<PlacedObject> layout = LayOutScene(roots, screenSize_);
  const PointerEventData data = DataFor(event, press.last, FindPlaced(layout, receiver));
  for (const auto& handler : press.handlers) {
    PointerHandler* target = HandlerOf(handler.Get());
    if (!target) continue;
    switch (event.kind) {
      case InputKind::Move:
        target->OnPointerMove(data);
        break;
      case InputKind::Up:
        target->OnPointerUp(data);
        break;
      default:
        target->OnPointerCancel(data);
    }
  }
}

}  // namespace engine
