#include "engine/ui_layout.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/sorting_group.h"

namespace engine {

UiRect LayOut(const UiRect& parent, const Anchoring& rect) {
  const glm::vec2 anchorLow = parent.min + parent.size * rect.anchorMin;
  const glm::vec2 anchorHigh = parent.min + parent.size * rect.anchorMax;
  const glm::vec2 size = (anchorHigh - anchorLow) + rect.sizeDelta;
  const glm::vec2 pivotAt = anchorLow + (anchorHigh - anchorLow) * rect.pivot + rect.anchoredPosition;
  return {pivotAt - size * rect.pivot, size};
}

glm::vec2 Placement::Unmap(glm::vec2 point) const {
  const glm::vec2 from = point - offset;
  return {scale.x != 0.0f ? from.x / scale.x : 0.0f, scale.y != 0.0f ? from.y / scale.y : 0.0f};
}

Placement Placement::Child(const UiRect& local, glm::vec2 pivot, glm::vec2 localScale) const {
  // The pivot stays where it is; every point moves away from it by the local scale.
  const glm::vec2 pivotAt = local.min + local.size * pivot;
  Placement child;
  child.scale = scale * localScale;
  child.offset = offset + scale * (pivotAt - localScale * pivotAt);
  return child;
}

namespace {

// Where a unit stands among the units of its group: by sorting order, then by when the walk met it.
struct SortKey {
  int order;
  std::uint64_t seen;
  auto operator<=>(const SortKey&) const = default;
};

// A unit of a group: one object, or a nested group placed whole.
struct Entry {
  SortKey key;
  bool group;
  std::size_t index;  // into the placed objects or the groups
};

// The scene (group 0) or the subtree of one SortingGroup.
struct Group {
  std::vector<Entry> entries;
};

struct Visit {
  const GameObject* object;
  UiRect local;  // the rectangle children are laid out in, in `placement`'s space
  Placement placement;
  bool inCanvas;      // below a RectTransform: the next one is laid out, not the screen
  std::size_t group;  // the group the object and its children go to
};

}  // namespace

std::vector<PlacedObject> LayOutScene(const std::vector<GameObject*>& roots, glm::vec2 screenSize) {
  const UiRect screen{{0.0f, 0.0f}, screenSize};
  std::vector<Group> groups(1);
  std::vector<PlacedObject> placed;
  std::uint64_t seen = 0;

  std::vector<Visit> pending;
  for (auto root = roots.rbegin(); root != roots.rend(); ++root)
    if (*root) pending.push_back({*root, screen, Placement{}, false, 0});
  while (!pending.empty()) {
    Visit at = pending.back();
    pending.pop_back();
    const GameObject& object = *at.object;
    if (!object.ActiveInHierarchy()) continue;

    bool ownRect = false;
    if (const auto* rect = object.GetComponent<RectTransform>()) {
      if (at.inCanvas) {
        const UiRect local = LayOut(at.local, Anchoring::Of(*rect));
        const glm::vec3 scale = object.GetTransform().LocalScale();
        at.placement = at.placement.Child(local, rect->pivot, {scale.x, scale.y});
        at.local = local;
      }
      ownRect = at.inCanvas;  // the canvas itself is the screen, no element of it
      at.inCanvas = true;
    }
    if (const auto* group = object.GetComponent<SortingGroup>(); group && group->IsActiveAndEnabled()) {
      groups[at.group].entries.push_back({{group->sortingOrder, seen++}, true, groups.size()});
      at.group = groups.size();
      groups.emplace_back();
    }
    groups[at.group].entries.push_back({{0, seen++}, false, placed.size()});
    placed.push_back({&object, at.local, at.placement, at.placement.Map(at.local), ownRect});
    for (std::size_t i = object.ChildCount(); i-- > 0;)
      pending.push_back({object.Child(i), at.local, at.placement, at.inCanvas, at.group});
  }

  for (Group& group : groups)
    std::sort(group.entries.begin(), group.entries.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
  // Each group's units in order, a nested group's own units in its place.
  std::vector<PlacedObject> ordered;
  ordered.reserve(placed.size());
  std::vector<std::pair<std::size_t, std::size_t>> open{{0, 0}};  // (group, next entry)
  while (!open.empty()) {
    auto& [group, next] = open.back();
    if (next == groups[group].entries.size()) {
      open.pop_back();
      continue;
    }
    const Entry entry = groups[group].entries[next++];
    if (entry.group)
      open.push_back({entry.index, 0});
    else
      ordered.push_back(placed[entry.index]);
  }
  return ordered;
}

const PlacedObject* HitTest(const std::vector<PlacedObject>& layout, glm::vec2 point) {
  for (auto at = layout.rbegin(); at != layout.rend(); ++at) {
    if (!at->ownRect || !at->screen.Contains(point)) continue;
    const auto* rect = at->object->GetComponent<RectTransform>();
    if (rect && rect->raycastTarget) return &*at;
  }
  return nullptr;
}

const PlacedObject* FindPlaced(const std::vector<PlacedObject>& layout, const GameObject* object) {
  for (const PlacedObject& at : layout)
    if (at.object == object) return &at;
  return nullptr;
}

}  // namespace engine
