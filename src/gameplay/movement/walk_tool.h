#pragma once
// The `path --walk` command's work: a figure walks a path found on a text map (path_tool.h) through the
// real walk code: a MapTool and a LuaFighter on a stepped engine, StartStoryBoard and the per-frame
// storyboard pass, with the movement clock on the engine's clock. It writes where the figure is after
// every frame, and can draw the trail over the map, so a person can see the pace and the turns.
//
// Geometry: the map's origin is (0, 0) and its height the map's H; the figure starts where a walk ending
// on the path's first cell would leave it. Output, one line each: "path TEXT", then for every frame
// "frame N T X Y" (N from 1, T the engine time in seconds, X Y the figure's local position), each
// "moving CELL" and "moveCompleted CELL" after the frame that sent it. The walk ends with its
// "moveCompleted", or after `maxFrames` frames.

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <iosfwd>
#include <string>
#include <vector>

#include "gameplay/pathfinding/path_tool.h"

namespace gameplay::walktool {

// Draws the walked path and the figure's trail (its position after every frame, in cells: (column + 0.5,
// row + 0.5) is a cell's middle) as a PNG at `file`; false with `error` when it cannot. The program hands
// in the render module's writer (render/pathfinding/path_picture.h).
using WalkPictureWriter = std::function<bool(const std::string& file, const pathtool::PathMap& map,
                                             const pathtool::AnsweredPath& path,
                                             const std::vector<glm::dvec2>& trail, std::string& error)>;

struct WalkOptions {
  std::string mapName;    // for error texts
  std::string query;      // "plain SX SY EX EY" or "fast SX SY EX EY"
  float size = 10;        // StartStoryBoard's size: position units per local unit, and cell spacing
  float speed = 1;        // StartStoryBoard's speed factor
  double moveSpeed = 20;  // the figure's MoveSpeed
  double framesPerSecond = 40;
  std::int32_t maxFrames = 100000;
  std::string renderFile;          // empty: no picture
  WalkPictureWriter writePicture;  // draws the picture when renderFile is set
};

// 0 when the figure arrived, else 1 (no path, a bad map or query, too many frames, a picture not
// written), with the reason on `err`.
int RunWalkTool(std::istream& map, std::ostream& out, std::ostream& err, const WalkOptions& options);

}  // namespace gameplay::walktool
