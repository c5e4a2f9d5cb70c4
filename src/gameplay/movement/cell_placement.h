#pragma once
// Where a walk puts the cells of a map, and back: the one placement rule of StartStoryBoard, the walk
// command's trail and the figure drawer, so that a picture shows a figure on the cell its walk reported.
//
// Column a, row b of a map `heigth` rows high (a path text's cells: counted from 0, rows downwards) lie
// at ((a - 1)·size + ox, (heigth - b)·size + oy) in the figure's local units, (ox, oy) being the local
// position of the map's origin object (MapTool.itemInitObj): column 1 lies on the origin's x, row
// `heigth` on its y, and smaller rows lie higher. Read as a picture, that point is the cell's top-left
// corner: the origin marks the left edge of column 1 and the map's foot, so column 0 lies one cell to
// its left. A walk's target is half a position unit inside that corner (StoryBoard).

#include <cstdint>
#include <glm/glm.hpp>

#include "gameplay/pathfinding/drawing.h"

namespace gameplay {

struct CellPlacement {
  std::int32_t heigth = 0;
  float size = 1;
  glm::vec2 origin{0.0f};

  // The point of cell (a, b) in whole units, as the walks compute it: 32-bit floats, truncated.
  Drawing::ANode PointOf(std::int32_t a, std::int32_t b) const {
    return {static_cast<std::int32_t>(static_cast<float>(a - 1) * size + origin.x),
            static_cast<std::int32_t>(static_cast<float>(heigth - b) * size + origin.y)};
  }
  // The inverse for any local position: (column, row) in cells, whole numbers at the cells' top-left
  // corners (so a walk's target of cell (a, b) gives a and b plus half a unit's share of a cell).
  glm::dvec2 CellOf(glm::dvec2 position) const {
    return {(position.x - origin.x) / size + 1.0, heigth - (position.y - origin.y) / size};
  }
};

}  // namespace gameplay
