#include "render/scene_renderer.h"

#include <algorithm>
#include <cstdint>

#include "engine/rect_transform.h"
#include "engine/sorting_group.h"
#include "render/layout.h"

namespace render {
namespace {

// Where a unit stands among the units of its group: by sorting order, then by when the walk met it.
struct SortKey {
  int order;
  std::uint64_t seen;
  auto operator<=>(const SortKey&) const = default;
};

// A unit of a group: one component to draw, or a nested group drawn whole.
struct Entry {
  SortKey key;
  bool group;
  std::size_t index;  // into the items or the groups
};

// The scene (group 0) or the subtree of one SortingGroup.
struct Group {
  std::vector<Entry> entries;
};

struct Visit {
  const engine::GameObject* object;
  UiRect local;  // the rectangle children are laid out in, in `placement`'s space
  Placement placement;
  bool inCanvas;      // below a RectTransform: the next one is laid out, not the screen
  std::size_t group;  // the group the object's components and children go to
};

struct Item {
  const engine::Component* component;
  const Drawers::Draw* draw;
  const engine::GameObject* object;
  PixelRect rect;
  bool ownRect;
};

}  // namespace

void DrawScene(const std::vector<engine::GameObject*>& roots, const Drawers& drawers, const Font* font,
               Canvas& canvas) {
  const float screenHeight = static_cast<float>(canvas.Height());
  const UiRect screen{{0.0f, 0.0f}, {static_cast<float>(canvas.Width()), screenHeight}};
  std::vector<Group> groups(1);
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
    if (const auto* group = object.GetComponent<engine::SortingGroup>();
        group && group->IsActiveAndEnabled()) {
      groups[at.group].entries.push_back({{group->sortingOrder, seen++}, true, groups.size()});
      at.group = groups.size();
      groups.emplace_back();
    }
    const PixelRect rect = ToPixels(at.placement.Map(at.local), screenHeight);
    for (const auto& component : object.Components()) {
      if (!component->IsActiveAndEnabled() || component->IsDestroying()) continue;
      if (const Drawers::Draw* draw = drawers.For(*component)) {
        groups[at.group].entries.push_back({{0, seen++}, false, items.size()});
        items.push_back({component.get(), draw, &object, rect, ownRect});
      }
    }
    for (std::size_t i = object.ChildCount(); i-- > 0;)
      pending.push_back({object.Child(i), at.local, at.placement, at.inCanvas, at.group});
  }

  for (Group& group : groups)
    std::sort(group.entries.begin(), group.entries.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
  // Each group's units in order, a nested group's own units in its place.
  std::vector<std::pair<std::size_t, std::size_t>> open{{0, 0}};  // (group, next entry)
  while (!open.empty()) {
    auto& [group, next] = open.back();
    if (next == groups[group].entries.size()) {
      open.pop_back();
      continue;
    }
    const Entry entry = groups[group].entries[next++];
    if (entry.group) {
      open.push_back({entry.index, 0});
    } else {
      const Item& item = items[entry.index];
      (*item.draw)(*item.component, DrawContext{canvas, font, item.rect, item.ownRect, *item.object});
    }
  }
}

}  // namespace render
