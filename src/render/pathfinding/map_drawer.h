#pragma once
// Pictures of a path-finding map: a MapTool draws its map's cells over its rectangle (the picture, when
// its object has no RectTransform of its own), column x from the left and row y from the top, each cell
// in kOpenCell where it can be walked and kBlockedCell where it is blocked, a one-pixel kGridLine
// between cells that are at least four pixels wide (kMapToolStyle). Only the map's own width × height cells
// are shown, not the rest of the power-of-two grid that holds them. A map whose Init has not run shows
// nothing.

#include <glm/glm.hpp>

#include "gameplay/pathfinding/map_grid.h"
#include "render/drawers.h"

namespace render {

inline constexpr glm::vec4 kOpenCell{0.80f, 0.86f, 0.72f, 1.0f};
inline constexpr glm::vec4 kBlockedCell{0.25f, 0.22f, 0.20f, 1.0f};
inline constexpr glm::vec4 kGridLine{0.0f, 0.0f, 0.0f, 0.25f};

// How a map's cells look: their colours, the grid line drawn along each cell's first pixel row and
// column once cells are `minLinedCell` pixels or more, and whether blocked cells get the line too.
struct MapStyle {
  glm::vec4 open;
  glm::vec4 blocked;
  glm::vec4 line;
  float minLinedCell;
  bool linesOnBlocked;
};
inline constexpr MapStyle kMapToolStyle{kOpenCell, kBlockedCell, kGridLine, 4.0f, true};

// Draws `map`'s own width × height cells stretched over `rect` of `canvas` in `style`: the MapTool
// drawer's work, and the path command's map under its paths.
void DrawMapCells(Canvas& canvas, const gameplay::MapGrid& map, const PixelRect& rect, const MapStyle& style);

// Adds the MapTool drawer to `drawers`.
void AddMapDrawer(Drawers& drawers);

}  // namespace render
