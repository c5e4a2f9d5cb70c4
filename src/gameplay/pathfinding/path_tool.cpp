/*
 * Runs in two stages: the whole map is read into a grid first, then queries are taken line by line
 * and answered against that grid, which no longer changes. One bounded line reader feeds both
 * stages, so an overlong line costs no extra memory and the line numbers in messages stay right.
 * Parsers hand failures back as text or an empty optional; only the command loop prints them and
 * folds them into the exit status. Answered paths are collected on the way, because the optional
 * picture is drawn once, after the last query.
 */
#include "gameplay/pathfinding/path_tool.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <ostream>

namespace gameplay::pathtool {

namespace {

constexpr size_t kSizeLineLimit = 64;
constexpr size_t kQueryLineLimit = 256;

// Reads one line of at most `limit` characters (without its end); the rest of a longer line is skipped
// and reported through `tooLong`. A trailing carriage return is dropped. False at the end of input.
bool ReadLine(std::istream& in, std::string& line, size_t limit, bool* tooLong) {
  // One character beyond the limit is kept so that a full row ending in a carriage return still
  // fits: with limit 3, "...\r" is held as 4 characters and loses the return, while "...." stays
  // at 4 and is cut to 3 as too long.
  line.clear();
  *tooLong = false;
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return false;
  bool any = false;
  while (true) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      break;
    }
    // Set before the newline test, so an empty line counts as a line and so does a last line
    // without a newline; only input that ends before any character gives false.
    any = true;
    if (c == '\n') break;
    if (line.size() < limit + 1) {
      line.push_back(static_cast<char>(c));
    } else {
      *tooLong = true;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > limit) {
    line.resize(limit);
    *tooLong = true;
  }
  return any;
}

// The views point into the caller's line and are valid only until that line is read into again.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      i++;
    const size_t begin = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
      i++;
    if (i > begin) words.push_back(line.substr(begin, i - begin));
  }
  return words;
}

// The whole word must be consumed: "12a", "+5", an empty word and a number beyond 32 bits all
// fail. After a failure *value may still have been written, as with the 12 of "12a".
bool ParseInt(std::string_view word, int32_t* value) {
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

std::string Where(std::string_view name, size_t line) {
  return std::string(name) + ":" + std::to_string(line) + ": ";
}

bool Blank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

std::optional<PathMap> ReadMap(std::istream& in, std::string_view name, std::vector<std::string>& errors) {
  std::string line;
  bool tooLong = false;
  if (!ReadLine(in, line, kSizeLineLimit, &tooLong)) {
    errors.push_back(Where(name, 1) + "the map is empty; expected its size as \"W H\"");
    return std::nullopt;
  }
  const std::vector<std::string_view> words = Words(line);
  PathMap map;
  if (tooLong || words.size() != 2 || !ParseInt(words[0], &map.width) || !ParseInt(words[1], &map.height)) {
    errors.push_back(Where(name, 1) + "expected the map size as \"W H\" (two whole numbers)");
    return std::nullopt;
  }
  if (!map.grid.Init(map.width, map.height)) {
    errors.push_back(Where(name, 1) + "map size " + std::to_string(map.width) + " x " +
                     std::to_string(map.height) + " is outside 1 to " + std::to_string(MapGrid::kMaxSize));
    return std::nullopt;
  }

  // ReadLine cuts a row to this width, so every x below stays inside the map.
  const size_t rowLimit = static_cast<size_t>(map.width);
  for (int32_t row = 0; row < map.height; row++) {
    const size_t lineNumber = static_cast<size_t>(row) + 2;
    if (!ReadLine(in, line, rowLimit, &tooLong)) {
      errors.push_back(Where(name, lineNumber) + "the map ends after " + std::to_string(row) + " of its " +
                       std::to_string(map.height) + " rows; the missing rows stay blocked");
      return map;
    }
    std::string problem;
    for (size_t x = 0; x < line.size(); x++) {
      const char c = line[x];
      if (c == '.') {
        map.grid.UpdateMap(static_cast<int32_t>(x), row, 1);
      } else if (c != '#' && problem.empty()) {
        problem = "unexpected character '" + std::string(1, c) + "' in column " + std::to_string(x + 1) +
                  " (use '.' and '#'); that cell stays blocked";
      }
    }
    // A wrong length replaces a bad character noted above, so a row reports at most one problem.
    if (tooLong) {
      problem = "row " + std::to_string(row) + " is longer than the width " + std::to_string(map.width) +
                "; the cells beyond it are ignored";
    } else if (line.size() < rowLimit) {
      problem = "row " + std::to_string(row) + " has " + std::to_string(line.size()) + " cells, expected " +
                std::to_string(map.width) + "; the missing cells stay blocked";
    }
    if (!problem.empty()) errors.push_back(Where(name, lineNumber) + problem);
  }
  size_t lineNumber = static_cast<size_t>(map.height) + 2;
  while (ReadLine(in, line, rowLimit, &tooLong)) {
    // Blank lines after the last row are accepted. A cut line counts as a further row even if its
    // kept part is blank, since its tail was not seen.
    if (tooLong || !Blank(line)) {
      errors.push_back(Where(name, lineNumber) + "more rows than the map height " +
                       std::to_string(map.height) + "; the rest of the file is ignored");
      break;
    }
    lineNumber++;
  }
  return map;
}

std::optional<PathQuery> ParseQuery(std::string_view line, std::string& error) {
  const std::vector<std::string_view> words = Words(line);
  static constexpr const char* kShape = "expected \"plain SX SY EX EY\" or \"fast SX SY EX EY\"";
  if (words.empty()) {
    error = kShape;
    return std::nullopt;
  }
  PathQuery query;
  if (words[0] == "plain") {
    query.kind = QueryKind::Plain;
  } else if (words[0] == "fast") {
    query.kind = QueryKind::Fast;
  } else {
    error = "unknown query '" + std::string(words[0]) + "'; " + kShape;
    return std::nullopt;
  }
  // Checked after the keyword, so a misspelt keyword gets its own message, and before the loop
  // that indexes words 1 to 4.
  if (words.size() != 5) {
    error = kShape;
    return std::nullopt;
  }
  int32_t* fields[4] = {&query.startX, &query.startY, &query.endX, &query.endY};
  for (int i = 0; i < 4; i++) {
    if (!ParseInt(words[i + 1], fields[i])) {
      error = "'" + std::string(words[i + 1]) + "' is not a whole number; " + kShape;
      return std::nullopt;
    }
  }
  return query;
}

std::optional<std::vector<std::pair<int32_t, int32_t>>> ParsePathText(std::string_view text) {
  std::vector<std::pair<int32_t, int32_t>> cells;
  if (text.empty()) return cells;
  if (text[0] != '|') return std::nullopt;
  size_t i = 1;
  // The bound includes size() so that a closing bar yields an empty last cell and is refused.
  // "|3_4|5_6" has size 8: i goes 1, 5, 9 and gives (3, 4), (5, 6); "|3_4|" comes round with i = 5
  // and fails.
  while (i <= text.size()) {
    const size_t bar = std::min(text.find('|', i), text.size());
    const std::string_view cell = text.substr(i, bar - i);
    const size_t underscore = cell.find('_');
    int32_t x = 0, y = 0;
    if (underscore == std::string_view::npos || !ParseInt(cell.substr(0, underscore), &x) ||
        !ParseInt(cell.substr(underscore + 1), &y))
      return std::nullopt;
    cells.emplace_back(x, y);
    i = bar + 1;
  }
  return cells;
}

int RunPathTool(std::istream& mapIn, std::istream& queries, std::ostream& out, std::ostream& err,
                const PathToolOptions& options) {
  std::vector<std::string> errors;
  const std::optional<PathMap> map = ReadMap(mapIn, options.mapName, errors);
  bool clean = errors.empty();
  for (const std::string& e : errors)
    err << e << "\n";
  // A map with bad rows still gets here and is queried; its errors have already fixed the result
  // at 1.
  if (!map) return 1;

  std::vector<AnsweredPath> answered;
  std::string line;
  bool tooLong = false;
  for (size_t lineNumber = 1; ReadLine(queries, line, kQueryLineLimit, &tooLong); lineNumber++) {
    // Skipped lines still advance lineNumber, so messages match the input.
    if (!tooLong && Blank(line)) continue;
    std::string error;
    const std::optional<PathQuery> query = tooLong ? std::nullopt : ParseQuery(line, error);
    if (tooLong) error = "the line is longer than " + std::to_string(kQueryLineLimit) + " characters";
    if (!query) {
      err << Where("stdin", lineNumber) << error << "\n";
      clean = false;
      continue;
    }
    const MapGrid& grid = map->grid;
    // Tested against the grid's own extent, which may exceed the map's stated size. Such a query
    // gets its empty answer line but leaves the exit status alone, and it is not passed to the
    // picture.
    if (!grid.Contains(query->startX, query->startY) || !grid.Contains(query->endX, query->endY)) {
      err << Where("stdin", lineNumber) << "a cell lies outside the " << grid.gridSizeXNum << " x "
          << grid.gridSizeYNum << " grid; no path\n";
      out << "\n" << std::flush;
      continue;
    }
    AnsweredPath answer{*query,
                        query->kind == QueryKind::Plain
                            ? grid.FindPath(query->startX, query->startY, query->endX, query->endY)
                            : grid.FindFastPath(query->startX, query->startY, query->endX, query->endY)};
    // Flushed per answer, so a program on the other end of a pipe can read it before sending its
    // next query.
    out << answer.text << "\n" << std::flush;
    answered.push_back(std::move(answer));
  }

  if (!options.renderFile.empty()) {
    std::string error = "pictures cannot be drawn here";
    // An unset writer is tested first, because calling an empty std::function throws; the preset
    // text then serves as the message.
    if (!options.writePicture || !options.writePicture(options.renderFile, *map, answered, error)) {
      err << "path: " << error << "\n";
      clean = false;
    }
  }
  return clean ? 0 : 1;
}

}  // namespace gameplay::pathtool
