#pragma once
// Pictures of a path-finding map: a MapTool draws its map's cells over its rectangle (the picture, when
// its object has no RectTransform of its own), column x from the left and row y from the top, each cell
// in kOpenCell where it can be walked and kBlockedCell where it is blocked, a one-pixel kGridLine
// between cells that are at least four pixels wide. Only the map's own width × height cells are shown,
// not the rest of the power-of-two grid that holds them. A map whose Init has not run shows nothing.

#include <glm/glm.hpp>

#include "render/drawers.h"

namespace render {

inline constexpr glm::vec4 kOpenCell{0.80f, 0.86f, 0.72f, 1.0f};
inline constexpr glm::vec4 kBlockedCell{0.25f, 0.22f, 0.20f, 1.0f};
inline constexpr glm::vec4 kGridLine{0.0f, 0.0f, 0.0f, 0.25f};

// Adds the MapTool drawer to `drawers`.
void AddMapDrawer(Drawers& drawers);

}  // namespace render
