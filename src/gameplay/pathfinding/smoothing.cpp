// The smoothing the fast search applies to what it finds (PathFinderFast::Floyd and its parts): straight
// runs merged, then every stretch whose ends see each other joined. Kept apart from the search because it
// reads only the path and the walkability grid; the line-of-sight test it asks is line_of_sight.h's.
#include <cmath>
#include <vector>

#include "gameplay/pathfinding/line_of_sight.h"
#include "gameplay/pathfinding/path_finder_fast.h"

namespace gameplay::AStar {

std::optional<PathNodes> PathFinderFast::Floyd(const std::optional<PathNodes>& path, const ByteGrid& grid) {
  if (!path || path->empty()) return std::nullopt;
  return Smooth(*path, grid);
}

PathNodes PathFinderFast::Smooth(const PathNodes& reversed, const ByteGrid& grid) {
  const size_t n = reversed.size();

  // Straight-run merge. Going from the end of the start-first list, a node is dropped when the step
  // into it equals the step out of it; the steps are those of the unmerged list, since every removal
  // lies above the nodes still to be compared.
  PathNodes p;
  p.reserve(n);
  auto at = [&reversed, n](size_t i) -> const PathFinderNode& { return reversed[n - 1 - i]; };
  p.push_back(at(0));
  for (size_t k = 1; k + 1 < n; k++) {
    const bool straight =
        at(k + 1).X - at(k).X == at(k).X - at(k - 1).X && at(k + 1).Y - at(k).Y == at(k).Y - at(k - 1).Y;
    if (!straight) p.push_back(at(k));
  }
  if (n > 1) p.push_back(at(n - 1));

  // Line of sight: from the far end back, join each node to the first node from the start it can see.
  // A join drops the nodes between the two and goes on below the node joined to, which is kept but not
  // used as a starting point; the nodes below it keep their places, so the list is read where it stands
  // and the kept nodes are collected from the back.
  const los::CellReader cells(grid);
  const los::SegmentEnds ends(cells, p);
  PathNodes kept;
  for (int i = static_cast<int>(p.size()) - 1; i >= 0;) {
    kept.push_back(p[i]);
    int next = i - 1;
    for (int j = 0; j <= i - 2; j++) {
      if (ends.SurelyBlocked(p[i], static_cast<size_t>(i), p[j], static_cast<size_t>(j))) continue;
      if (!hasBarrier(grid, p[i].X, p[i].Y, p[j].X, p[j].Y)) {
        kept.push_back(p[j]);
        next = j - 1;
        break;
      }
    }
    i = next;
  }
  return PathNodes(kept.rbegin(), kept.rend());
}

PathNodes PathFinderFast::ReverseList(const PathNodes& path) {
  return PathNodes(path.rbegin(), path.rend());
}

bool PathFinderFast::hasBarrier(const ByteGrid& grid, int32_t startX, int32_t startY, int32_t endX,
                                int32_t endY) {
  return los::HasBarrier(grid, startX, startY, endX, endY);
}

std::vector<Drawing::ANode> PathFinderFast::getNodesUnderPoint(float xPos, float yPos) {
  std::vector<Drawing::ANode> result;
  const bool xIsInt = std::fmod(xPos, 1.0f) == 0.0f;
  const bool yIsInt = std::fmod(yPos, 1.0f) == 0.0f;
  const int32_t x = los::TruncCoordinate(xPos);
  const int32_t y = los::TruncCoordinate(yPos);
  if (xIsInt && yIsInt) {
    result.emplace_back(x - 1, y - 1);
    result.emplace_back(x, y - 1);
    result.emplace_back(x - 1, y);
    result.emplace_back(x, y);
  } else if (xIsInt) {
    result.emplace_back(x - 1, y);
    result.emplace_back(x, y);
  } else if (yIsInt) {
    result.emplace_back(x, y - 1);
    result.emplace_back(x, y);
  } else {
    result.emplace_back(x, y);
  }
  return result;
}

}  // namespace gameplay::AStar
