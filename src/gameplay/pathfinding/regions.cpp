#include "gameplay/pathfinding/regions.h"

namespace gameplay::AStar {

namespace {

// The searches' direction rows: the first four are the straight moves.
constexpr int32_t kSteps[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};

}  // namespace

void Regions::Reset() {
  built_ = false;
  link_ = ZeroFilledArray<int32_t>();
}

void Regions::StartBlocked(size_t cells) {
  link_ = ZeroFilledArray<int32_t>(cells);
  built_ = true;
}

void Regions::CellChanged(const ByteGrid& grid, int32_t x, int32_t y) {
  if (!built_) return;
  if (grid(x, y) == 0) {
    built_ = false;  // a region may have split
    return;
  }
  const int32_t cell = x * grid.YExtent() + y;
  // A cell that was open already keeps its place; joining again changes nothing.
  ForOpenNeighbours(grid, x, y, [&](int32_t neighbour) { Join(cell, neighbour); });
}

bool Regions::Reachable(const ByteGrid& grid, Point2D start, Point2D end) {
  if (grid(end.X, end.Y) == 0) return false;
  if (!built_) Build(grid);
  const int32_t endRoot = Find(end.X * grid.YExtent() + end.Y);
  if (grid(start.X, start.Y) != 0) return Find(start.X * grid.YExtent() + start.Y) == endRoot;
  bool reached = false;
  ForOpenNeighbours(grid, start.X, start.Y,
                    [&](int32_t neighbour) { reached |= Find(neighbour) == endRoot; });
  return reached;
}

void Regions::Build(const ByteGrid& grid) {
  const int32_t side = grid.YExtent();
  link_ = ZeroFilledArray<int32_t>(grid.Size());
  const uint8_t* cells = grid.Data();
  // Every pair of neighbours is met once, from the later cell of the pair in index order.
  for (int32_t x = 0; x < grid.XExtent(); x++) {
    for (int32_t y = 0; y < side; y++) {
      const int32_t cell = x * side + y;
      if (cells[cell] == 0) continue;
      if (y > 0 && cells[cell - 1] != 0) Join(cell, cell - 1);
      if (x == 0) continue;
      if (cells[cell - side] != 0) Join(cell, cell - side);
      if (moves_ == Moves::kEight) {
        if (y > 0 && cells[cell - side - 1] != 0) Join(cell, cell - side - 1);
        if (y + 1 < side && cells[cell - side + 1] != 0) Join(cell, cell - side + 1);
      }
    }
  }
  built_ = true;
}

int32_t Regions::Find(int32_t cell) {
  // Path halving: every other cell on the way up skips to its grandparent.
  while (link_[cell] != 0) {
    const int32_t parent = link_[cell] - 1;
    if (link_[parent] != 0) link_[cell] = link_[parent];
    cell = link_[cell] - 1;
  }
  return cell;
}

void Regions::Join(int32_t a, int32_t b) {
  a = Find(a);
  b = Find(b);
  // Linked by index: with the path halving of Find that keeps the questions cheap.
  if (a < b) {
    link_[b] = a + 1;
  } else if (b < a) {
    link_[a] = b + 1;
  }
}

template <class Visit>
void Regions::ForOpenNeighbours(const ByteGrid& grid, int32_t x, int32_t y, Visit visit) const {
  const int rows = moves_ == Moves::kEight ? 8 : 4;
  for (int i = 0; i < rows; i++) {
    const int32_t nx = x + kSteps[i][0], ny = y + kSteps[i][1];
    if (grid.Contains(nx, ny) && grid(nx, ny) != 0) visit(nx * grid.YExtent() + ny);
  }
}

}  // namespace gameplay::AStar
