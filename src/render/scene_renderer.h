#pragma once
// Draws a scene onto a canvas as a player would see it.
//
// - What is drawn: every component that is active and enabled on an object active in the hierarchy and
//   that a drawer draws (render/drawers.h). Inactive objects and everything under them are not drawn.
// - Where and in what order: the engine's one layout pass (engine/ui_layout.h) over a screen of the
//   canvas's size, the same the pointer hit test reads; later elements cover earlier ones, and an
//   object's components are drawn in their order.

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
