#pragma once
// The `path` command's work, kept here so that it can be tested without the whole program: read a text
// map, answer "plain"/"fast" queries with path texts, and draw the answered paths over the map.
//
// Map text: a first line "W H" (the sizes given to MapTool.Init), then H rows of exactly W characters,
// '.' passable and '#' blocked; row j gives the cells (x, j). Cells of the power-of-two grid beyond W or H
// stay blocked. A malformed row gets an error naming its line; its readable cells are used, the others
// stay blocked. Query lines: "plain SX SY EX EY" (MapTool.FindPath) or "fast SX SY EX EY"
// (MapTool.FindFastPath); blank lines are skipped.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/pathfinding/map_grid.h"

namespace gameplay::pathtool {

struct PathMap {
  MapGrid grid;
  int32_t width = 0;
  int32_t height = 0;
};

// Errors are "NAME:LINE: what" texts. Nothing when the size line is unusable.
std::optional<PathMap> ReadMap(std::istream& in, std::string_view name, std::vector<std::string>& errors);

enum class QueryKind { Plain, Fast };

struct PathQuery {
  QueryKind kind = QueryKind::Plain;
  int32_t startX = 0;
  int32_t startY = 0;
  int32_t endX = 0;
  int32_t endY = 0;
};

// Nothing, with the reason in `error`, for a malformed line.
std::optional<PathQuery> ParseQuery(std::string_view line, std::string* error);

struct AnsweredPath {
  PathQuery query;
  std::string text;  // empty: no path
};

// Cell centres of a path text, in order; nothing for a text that is not one.
std::optional<std::vector<std::pair<int32_t, int32_t>>> ParsePathText(std::string_view text);

// An RGB picture of the W × H map with the answered paths over it.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t cellPixels = 0;
  std::vector<uint8_t> rgb;  // rows from the top, 3 bytes a pixel

  struct Colour {
    uint8_t r, g, b;
    bool operator==(const Colour&) const = default;
  };
  Colour At(int32_t x, int32_t y) const;
};

// The palette, documented in docs/path.md.
inline constexpr Picture::Colour kOpenColour{244, 244, 240};
inline constexpr Picture::Colour kWallColour{58, 63, 75};
inline constexpr Picture::Colour kGridLineColour{216, 216, 212};
inline constexpr Picture::Colour kPlainColour{47, 111, 223};
inline constexpr Picture::Colour kFastColour{240, 138, 36};
inline constexpr Picture::Colour kStartColour{46, 173, 75};
inline constexpr Picture::Colour kEndColour{214, 45, 45};

// Pixels per cell: 16 for maps up to 64 cells a side, fewer for larger ones (at least 1).
int32_t CellPixels(int32_t width, int32_t height);
Picture Render(const PathMap& map, const std::vector<AnsweredPath>& paths);
bool WritePng(const Picture& picture, const std::string& file, std::string* error);
// The pixels whose centre lies within `radius` of the segment from (ax, ay) to (bx, by), in pixels from
// the picture's top left (a disc when both ends are the same), for what other tools draw over a map.
void DrawSegment(Picture& picture, double ax, double ay, double bx, double by, double radius,
                 Picture::Colour colour);

struct PathToolOptions {
  std::string mapName;     // for error texts
  std::string renderFile;  // empty: no picture
};

// The whole command: answers one line each on `out` (an empty line for no path), error texts on `err`,
// going on after every bad line. Returns 0 when every line was good, else 1.
int RunPathTool(std::istream& map, std::istream& queries, std::ostream& out, std::ostream& err,
                const PathToolOptions& options);

}  // namespace gameplay::pathtool
