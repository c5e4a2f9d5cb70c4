#include "gameplay/pathfinding/drawing.h"

#include <stdexcept>

namespace gameplay::Drawing {

CalcLineHandler MathUtilX::getLineFunc(PointF ponit1, PointF point2, int type) {
  if (ponit1.x == point2.x) {
    if (type == 0) throw std::invalid_argument(kPerpendicularError);
    if (type == 1) {
      const float x = ponit1.x;
      return [x](float) { return x; };
    }
    return {};
  }
  if (ponit1.y == point2.y) {
    if (type == 0) {
      const float y = ponit1.y;
      return [y](float) { return y; };
    }
    if (type == 1) throw std::invalid_argument(kPerpendicularError);
    return {};
  }
  // Each operation rounds to float on its own; the build forbids fused multiply-add, which would move
  // the sampled points and with them the cells that line of sight tests.
  const float a = (ponit1.y - point2.y) / (ponit1.x - point2.x);
  const float b = ponit1.y - a * ponit1.x;
  if (type == 0) return [a, b](float x) { return a * x + b; };
  if (type == 1) return [a, b](float y) { return (y - b) / a; };
  return {};
}

}  // namespace gameplay::Drawing
