#pragma once
// The `path` command's work, kept here so that it can be tested without the whole program: read a text
// map, answer "plain"/"fast" queries with path texts, and hand the answered paths to a picture writer.
//
// Map text: a first line "W H" (the sizes given to MapTool.Init), then H rows of exactly W characters,
// '.' passable and '#' blocked; row j gives the cells (x, j). Cells of the power-of-two grid beyond W or H
// stay blocked. A malformed row gets an error naming its line; its readable cells are used, the others
// stay blocked. Query lines: "plain SX SY EX EY" (MapTool.FindPath) or "fast SX SY EX EY"
// (MapTool.FindFastPath); blank lines are skipped.

#include <cstdint>
#include <functional>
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
std::optional<PathQuery> ParseQuery(std::string_view line, std::string& error);

struct AnsweredPath {
  PathQuery query;
  std::string text;  // empty: no path
};

// Cell centres of a path text, in order; nothing for a text that is not one.
std::optional<std::vector<std::pair<int32_t, int32_t>>> ParsePathText(std::string_view text);

// Draws `paths` over `map` as a PNG at `file`; false with `error` when it cannot. The drawing belongs to
// the render module (render/pathfinding/path_picture.h), which sits above this one, so the program hands
// its writer in.
using PathPictureWriter = std::function<bool(const std::string& file, const PathMap& map,
                                             const std::vector<AnsweredPath>& paths, std::string& error)>;

struct PathToolOptions {
  std::string mapName;             // for error texts
  std::string renderFile;          // empty: no picture
  PathPictureWriter writePicture;  // draws the picture when renderFile is set
};

// The whole command: answers one line each on `out` (an empty line for no path), error texts on `err`,
// going on after every bad line. Returns 0 when every line was good, else 1.
int RunPathTool(std::istream& map, std::istream& queries, std::ostream& out, std::ostream& err,
                const PathToolOptions& options);

}  // namespace gameplay::pathtool
