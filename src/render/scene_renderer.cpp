#include "render/scene_renderer.h"

#include <algorithm>
#include <cstdint>

#include "engine/rect_transform.h"
#include "engine/sorting_group.h"
#include "render/layout.h"

namespace render {
namespace {

// One step of a drawing order: units compare by sorting order, then by when the walk met them.
struct SortKey {
  int order;
  std::uint64_t seen;
  auto operator<=>(const SortKey&) const = default;
};

// The keys of the sorting groups a component sits in, outermost first; the scene itself is scope 0.
using Scope = std::vector<SortKey>;

struct Visit {
  const engine::GameObject* object;
  UiRect local;  // the rectangle children are laid out in, in `placement`'s space
  Placement placement;
  bool inCanvas;       // below a RectTransform: the next one is laid out, not the screen
  std::size_t scope;   // index into the scopes
};

struct Item {
  std::size_t scope;
  SortKey key;
  const engine::Component* component;
  const Drawers::Draw* draw;
  const engine::GameObject* object;
  PixelRect rect;
  bool ownRect;
};

// Lexicographic over the scope's keys followed by the item's own.
bool DrawnBefore(const std::vector<Scope>& scopes, const Item& a, const Item& b) {
  const Scope& sa = scopes[a.scope];
  const Scope& sb = scopes[b.scope];
  const std::size_t na = sa.size() + 1, nb = sb.size() + 1;
  for (std::size_t i = 0; i < std::min(na, nb); ++i) {
    const SortKey& ka = i < sa.size() ? sa[i] : a.key;
    const SortKey& kb = i < sb.size() ? sb[i] : b.key;
    if (ka != kb) return ka < kb;
  }
  return na < nb;
}

}  // namespace

void DrawScene(const std::vector<engine::GameObject*>& roots, const Drawers& drawers, const Font* font,
               Canvas& canvas) {
  const float screenHeight = static_cast<float>(canvas.Height());
  const UiRect screen{{0.0f, 0.0f}, {static_cast<float>(canvas.Width()), screenHeight}};
  std::vector<Scope> scopes{Scope{}};
  std::vector<Item> items;
  std::uint64_t seen = 0;

  std::vector<Visit> pending;
  for (auto root = roots.rbegin(); root != roots.rend(); ++root)
    if (*root) pending.push_back({*root, screen, Placement{}, false, 0});
  while (!pending.empty()) {
    Visit at = pending.back();
    pending.pop_back();
    const engine::GameObject& object = *at.object;
    if (!object.ActiveInHierarchy()) continue;

    bool ownRect = false;
    if (const auto* rect = object.GetComponent<engine::RectTransform>()) {
      if (at.inCanvas) {
        const UiRect local = LayOut(at.local, Anchoring::Of(*rect));
        const glm::vec3 scale = object.GetTransform().LocalScale();
        at.placement = at.placement.Child(local, rect->pivot, {scale.x, scale.y});
        at.local = local;
      }
      ownRect = at.inCanvas;  // the canvas itself is the screen, no element of it
      at.inCanvas = true;
    }
    if (const auto* group = object.GetComponent<engine::SortingGroup>(); group && group->IsActiveAndEnabled()) {
      Scope scope = scopes[at.scope];
      scope.push_back({group->sortingOrder, seen++});
      scopes.push_back(std::move(scope));
      at.scope = scopes.size() - 1;
    }
    const PixelRect rect = ToPixels(at.placement.Map(at.local), screenHeight);
    for (const auto& component : object.Components()) {
      if (!component->IsActiveAndEnabled() || component->IsDestroying()) continue;
      if (const Drawers::Draw* draw = drawers.For(*component))
        items.push_back({at.scope, {0, seen++}, component.get(), draw, &object, rect, ownRect});
    }
    for (std::size_t i = object.ChildCount(); i-- > 0;)
      pending.push_back({object.Child(i), at.local, at.placement, at.inCanvas, at.scope});
  }

  std::sort(items.begin(), items.end(),
            [&](const Item& a, const Item& b) { return DrawnBefore(scopes, a, b); });
  for (const Item& item : items)
    (*item.draw)(*item.component, DrawContext{canvas, font, item.rect, item.ownRect, *item.object});
}

}  // namespace render
