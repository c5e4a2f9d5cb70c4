#pragma once
// The picture of `client path --render` (docs/path.md): a text map's cells with the answered paths
// over them, and for `path --walk --render` a figure's trail on top (docs/movement.md). The cells are
// drawn by the map drawer (map_drawer.h) in kPathMapStyle, the paths with the canvas's segments, and the
// file is written atomically (render/png.h).
//
// The path command sits below the renderer, so it takes these writers from the program
// (gameplay/pathfinding/path_tool.h, gameplay/movement/walk_tool.h).

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "gameplay/pathfinding/path_tool.h"
#include "render/canvas.h"
#include "render/pathfinding/map_drawer.h"

namespace render {

// The palette, documented in docs/path.md and docs/movement.md.
inline constexpr glm::u8vec4 kOpenColour{244, 244, 240, 255};
inline constexpr glm::u8vec4 kWallColour{58, 63, 75, 255};
inline constexpr glm::u8vec4 kGridLineColour{216, 216, 212, 255};
inline constexpr glm::u8vec4 kPlainColour{47, 111, 223, 255};
inline constexpr glm::u8vec4 kFastColour{240, 138, 36, 255};
inline constexpr glm::u8vec4 kStartColour{46, 173, 75, 255};
inline constexpr glm::u8vec4 kEndColour{214, 45, 45, 255};
inline constexpr glm::u8vec4 kTrailColour{142, 68, 173, 255};

// A byte colour as the canvas takes it.
constexpr glm::vec4 Colour(glm::u8vec4 bytes) {
  return glm::vec4(bytes) / 255.0f;
}
// Cells on the path picture: a faint opaque grid on open cells from 6 pixels a cell.
inline constexpr MapStyle kPathMapStyle{Colour(kOpenColour), Colour(kWallColour), Colour(kGridLineColour),
                                        6.0f, false};

// Pixels per cell: 16 for maps up to 64 cells a side, fewer for larger ones (at least 1).
int PathCellPixels(int width, int height);

// The W × H map at PathCellPixels a cell with `paths` over it: plain paths first (a square on every
// cell and the steps between them), fast legs over them, then every query's ends (filled for a found
// path, a ring when there was none).
Canvas DrawPathPicture(const gameplay::pathtool::PathMap& map,
                       const std::vector<gameplay::pathtool::AnsweredPath>& paths);

// The picture of one walk: its path as DrawPathPicture draws it, and the figure's trail in kTrailColour
// (a thin line between the points, a dot on each). Trail points are in cells: (column + 0.5, row + 0.5)
// is the middle of a cell.
Canvas DrawWalkPicture(const gameplay::pathtool::PathMap& map, const gameplay::pathtool::AnsweredPath& path,
                       const std::vector<glm::dvec2>& trail);

// The writers the path command takes: the picture as a PNG at `file`; false with `error` when it cannot
// be written.
bool WritePathPicture(const std::string& file, const gameplay::pathtool::PathMap& map,
                      const std::vector<gameplay::pathtool::AnsweredPath>& paths, std::string& error);
bool WriteWalkPicture(const std::string& file, const gameplay::pathtool::PathMap& map,
                      const gameplay::pathtool::AnsweredPath& path, const std::vector<glm::dvec2>& trail,
                      std::string& error);

}  // namespace render
