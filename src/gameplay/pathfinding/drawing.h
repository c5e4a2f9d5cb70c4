#pragma once
// Small geometry types of the path smoothing: cells, integer and float points, and the straight line
// through two points as a function of one coordinate.

#include <cstdint>
#include <functional>
#include <vector>

namespace gameplay::Drawing {

// A cell of a smoothed path or of a line-of-sight sample; movement also uses it for path points.
struct ANode {
  int32_t x = 0;
  int32_t y = 0;

  ANode() = default;
  ANode(int32_t x, int32_t y) : x(x), y(y) {}
  bool operator==(const ANode&) const = default;
};

struct Point {
  int32_t x = 0;
  int32_t y = 0;

  constexpr Point() = default;
  constexpr Point(int32_t x, int32_t y) : x(x), y(y) {}
  // Unpacks a point packed into one integer: x is the low 16 bits (0 to 65535), y the value shifted right
  // by 16 with its sign kept.
  explicit constexpr Point(int32_t packed) : x(packed & 0xFFFF), y(packed >> 16) {}

  constexpr bool IsEmpty() const { return x == 0 && y == 0; }
  constexpr void Offset(int32_t dx, int32_t dy) {
    x += dx;
    y += dy;
  }
  constexpr int32_t GetHashCode() const { return x ^ y; }
  bool operator==(const Point&) const = default;
};

struct PointF {
  float x = 0.0f;
  float y = 0.0f;

  constexpr PointF() = default;
  constexpr PointF(float x, float y) : x(x), y(y) {}
  constexpr bool IsEmpty() const { return x == 0.0f && y == 0.0f; }
  bool operator==(const PointF&) const = default;
};

// One coordinate of a line as a function of the other, in 32-bit floats.
using CalcLineHandler = std::function<float(float)>;

class MathUtilX {
 public:
  // The text of the error raised when the asked-for coordinate is not a function of the other one (a
  // vertical line asked for y, a horizontal one asked for x).
  static constexpr const char* kPerpendicularError = "两点所确定直线垂直于y轴，不能根据x值得到y值";

  // type 0: y as a function of x; type 1: x as a function of y; any other type: an empty handler.
  // Throws std::invalid_argument with kPerpendicularError when the line gives no such function.
  static CalcLineHandler getLineFunc(PointF ponit1, PointF point2, int type);
};

}  // namespace gameplay::Drawing

namespace std {
template <>
struct hash<gameplay::Drawing::Point> {
  size_t operator()(const gameplay::Drawing::Point& p) const noexcept {
    return static_cast<size_t>(static_cast<uint32_t>(p.GetHashCode()));
  }
};
}  // namespace std
