#pragma once
// Draws a scene onto a canvas as a player would see it.
//
// - What is drawn: every component that is active and enabled on an object active in the hierarchy and
//   that a drawer draws (render/drawers.h). Inactive objects and everything under them are not drawn.
// - Where: each object's rectangle from its RectTransform (render/layout.h), the canvas's size being
//   the screen.
// - In what order: hierarchy order (an object before its children, children in order), so that later
//   elements cover earlier ones, except where sorting groups say otherwise. An object with an enabled
//   SortingGroup is drawn with its whole subtree as one unit, placed among the other units of its
//   nearest enclosing group (or of the scene) by its sortingOrder; everything else counts as order 0
//   there, and equal orders keep hierarchy order.
//
// The walk keeps its own stack, so a chain of any depth is drawn without deep calls.

#include <vector>

#include "engine/game_object.h"
#include "render/canvas.h"
#include "render/drawers.h"
#include "render/font.h"

namespace render {

// Draws the trees under `roots` (in the given order) over what `canvas` holds. `font` may be nullptr.
void DrawScene(const std::vector<engine::GameObject*>& roots, const Drawers& drawers, const Font* font,
               Canvas& canvas);

}  // namespace render
