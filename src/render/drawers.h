#pragma once
// What draws each kind of component: a list of drawers, each for one component type (derived types
// match), looked up for every active and enabled component of the scene. The engine's own elements come
// with Drawers::Standard(); a module that shows something of its own (a map's cells, a figure) adds a
// drawer for its component type here instead of the renderer knowing it:
//
//   render::Drawers drawers = render::Drawers::Standard();
//   drawers.Add<gameplay::MapTool>([](const gameplay::MapTool& map, const render::DrawContext& at) {
//     at.canvas.FillRect(at.rect, {0.2f, 0.6f, 0.2f, 1});
//   });
//
// When several drawers match a component, the one added last draws it, so a module may replace a
// standard drawer for a type of its own.

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "render/canvas.h"
#include "render/font.h"

namespace render {

// Where and on what one component is drawn.
struct DrawContext {
  Canvas& canvas;
  const Font* font;  // nullptr: no texts are drawn
  // The element's rectangle on the picture: its own when `ownRect`, else the one it sits in (its
  // nearest RectTransform's, or the whole picture).
  PixelRect rect;
  bool ownRect;  // the object has a RectTransform inside a canvas
  const engine::GameObject& object;
};

class Drawers {
 public:
  using Draw = std::function<void(const engine::Component&, const DrawContext&)>;

  // Image (its sprite, or its colour where it has none, filled from the left by its fill amount), Text
  // (render/font.h) and MeshRenderer (its first material's colour over its rectangle, when it has one).
  static Drawers Standard();

  template <class T>
  void Add(std::function<void(const T&, const DrawContext&)> draw) {
    entries_.push_back({[](const engine::Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
                        [draw = std::move(draw)](const engine::Component& c, const DrawContext& at) {
                          draw(static_cast<const T&>(c), at);
                        }});
  }
  // The drawer for `component`, or nullptr when none draws it.
  const Draw* For(const engine::Component& component) const;

 private:
  struct Entry {
    bool (*matches)(const engine::Component&);
    Draw draw;
  };
  std::vector<Entry> entries_;
};

}  // namespace render
