#pragma once
// Pictures of walking figures: a LuaFighter is drawn as a disc one cell across (its Size, the cell size
// of its walks; kUnsizedFigure before it has one) in kFigureFill with a kFigureEdge rim.
//
// A figure has no RectTransform: its local position, in the units of its map (one unit a pixel), places
// it. The disc's top-left corner lies at that position counted from the lower-left corner, y upwards, of
// the rectangle it sits in (its map screen's, for a figure on a plain map layer). A walk leaves a figure
// a half unit inside the top-left corner of the cell it reports, so there the disc covers that cell.

#include <glm/glm.hpp>

#include "render/drawers.h"

namespace render {

inline constexpr glm::vec4 kFigureFill{0.16f, 0.32f, 0.86f, 1.0f};
inline constexpr glm::vec4 kFigureEdge{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr float kUnsizedFigure = 8.0f;

// Adds the LuaFighter drawer to `drawers`.
void AddFigureDrawer(Drawers& drawers);

}  // namespace render
