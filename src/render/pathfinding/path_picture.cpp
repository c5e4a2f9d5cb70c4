/*
 * Turns a parsed map and its answered paths into a picture, and optionally into a PNG file.
 * PathCellPixels fixes the scale that every later coordinate is multiplied by; DrawPathPicture
 * paints cells, paths and end markers in that order, later layers covering earlier ones.
 * DrawWalkPicture adds a trail to that result, and the two writers pass the finished canvas to
 * WritePng.
 */
#include "render/pathfinding/path_picture.h"

#include <algorithm>

#include "render/png.h"

namespace render {
namespace {

using gameplay::pathtool::AnsweredPath;
using gameplay::pathtool::PathMap;
using gameplay::pathtool::QueryKind;

}  // namespace

int PathCellPixels(int width, int height) {
  const int side = std::max(width, height);
  // The inner max keeps an empty map from dividing by zero. Integer division rounds down: a longer
  // side of 100 gives 10 pixels, and one of 2000 gives 0, which the clamp raises to 1.
  return std::clamp(1024 / std::max(side, 1), 1, 16);
}

Canvas DrawPathPicture(const PathMap& map, const std::vector<AnsweredPath>& paths) {
  const int cell = PathCellPixels(map.width, map.height);
  Canvas canvas(map.width * cell, map.height * cell, Colour(kWallColour));
  DrawMapCells(canvas, map.grid,
               {0, 0, static_cast<float>(canvas.Width()), static_cast<float>(canvas.Height())},
               kPathMapStyle);

  // Adding half a cell moves from a cell's corner to its middle: column 3 at 16 pixels a cell
  // gives 56.
  const auto centre = [cell](int v) { return (v + 0.5) * cell; };
  const auto at = [&](int x, int y) { return glm::dvec2{centre(x), centre(y)}; };
  // The lower bound keeps lines from thinning away on large maps, where a cell may be a single
  // pixel.
  const double plainWidth = std::max(0.5, cell / 8.0);
  const double fastWidth = std::max(0.5, cell / 5.0);
  // Plain paths first: every cell with a square and the steps between them; fast legs over them.
  for (const QueryKind kind : {QueryKind::Plain, QueryKind::Fast}) {
    for (const AnsweredPath& answer : paths) {
      if (answer.query.kind != kind) continue;
      const auto cells = gameplay::pathtool::ParsePathText(answer.text);
      if (!cells || cells->empty()) continue;
      const glm::vec4 colour = Colour(kind == QueryKind::Plain ? kPlainColour : kFastColour);
      const double width = kind == QueryKind::Plain ? plainWidth : fastWidth;
      // Comparing i + 1 rather than subtracting from the unsigned size; a path of one cell has no
      // step to draw.
      for (std::size_t i = 0; i + 1 < cells->size(); i++) {
        const auto [ax, ay] = (*cells)[i];
        const auto [bx, by] = (*cells)[i + 1];
        canvas.FillSegment(at(ax, ay), at(bx, by), width, colour);
      }
      for (const auto& [x, y] : *cells) {
        if (kind == QueryKind::Plain) {
          // The square takes roughly the middle third: 16 pixels give an inset of 5 and a side of
          // 6. Below 3 pixels the inset would be 0 and the square would hide the whole cell, so
          // only the steps are drawn.
          const int inset = cell / 3;
          if (cell >= 3)
            canvas.FillRect({static_cast<float>(x * cell + inset), static_cast<float>(y * cell + inset),
                             static_cast<float>(cell - 2 * inset), static_cast<float>(cell - 2 * inset)},
                            colour);
        } else {
          canvas.FillSegment(at(x, y), at(x, y), std::max(0.7, cell * 0.28), colour);
        }
      }
    }
  }
  // Ends on top: filled for a found path, a ring when there was none.
  for (const AnsweredPath& answer : paths) {
    const gameplay::pathtool::PathQuery& q = answer.query;
    const double radius = std::max(0.7, cell * 0.42);
    // An empty answer text means no path; the inner radius then leaves a hole, about 3.7 of 6.7
    // pixels at 16 a cell.
    const double inner = answer.text.empty() ? radius * 0.55 : 0;
    canvas.FillSegment(at(q.startX, q.startY), at(q.startX, q.startY), radius, Colour(kStartColour), inner);
    canvas.FillSegment(at(q.endX, q.endY), at(q.endX, q.endY), radius, Colour(kEndColour), inner);
  }
  return canvas;
}

Canvas DrawWalkPicture(const PathMap& map, const AnsweredPath& path, const std::vector<glm::dvec2>& trail) {
  Canvas canvas = DrawPathPicture(map, {path});
  const double cell = PathCellPixels(map.width, map.height);
  const double width = std::max(0.5, cell / 10.0);
  for (std::size_t i = 0; i < trail.size(); i++) {
    // Trail points already carry the half-cell offset, so they are only scaled, not passed through
    // a centre helper.
    const glm::dvec2 p = trail[i] * cell;
    if (i > 0) canvas.FillSegment(trail[i - 1] * cell, p, width, Colour(kTrailColour));
    canvas.FillSegment(p, p, width * 2, Colour(kTrailColour));
  }
  return canvas;
}

bool WritePathPicture(const std::string& file, const PathMap& map, const std::vector<AnsweredPath>& paths,
                      std::string& error) {
  return WritePng(file, DrawPathPicture(map, paths), error);
}

bool WriteWalkPicture(const std::string& file, const PathMap& map, const AnsweredPath& path,
                      const std::vector<glm::dvec2>& trail, std::string& error) {
  return WritePng(file, DrawWalkPicture(map, path, trail), error);
}

}  // namespace render
