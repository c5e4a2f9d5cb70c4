#pragma once
// Pictures of walking figures: a LuaFighter is drawn as a disc one cell across (its Size, the cell size
// of its walks; kUnsizedFigure before it has one) in kFigureFill with a kFigureEdge rim.
//
// A figure has no RectTransform: its local position, in the units of its map, places it by the rule its
// walks use (gameplay/movement/cell_placement.h), read with its map's height and origin (the nearest
// MapTool above it). The position names a cell, and the disc covers that cell as the rectangle the
// figure sits in (its map screen's) shows the map's cells, so a figure stands on the cell its walk
// reports, on a scaled screen too. A figure on no map takes the rectangle's foot as the map's, its
// layer's origin as the map's origin, and cells `Size` pixels across.

#include <glm/glm.hpp>

#include "render/drawers.h"

namespace render {

inline constexpr glm::vec4 kFigureFill{0.16f, 0.32f, 0.86f, 1.0f};
inline constexpr glm::vec4 kFigureEdge{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr float kUnsizedFigure = 8.0f;

// Adds the LuaFighter drawer to `drawers`.
void AddFigureDrawer(Drawers& drawers);

}  // namespace render
