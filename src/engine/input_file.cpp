/*
 * Reads and writes input scripts, one JSON object a line, and ties them to a running engine.
 * ParseInputScript hands each line to ReadLine, whose checks throw Refused; the first bad line
 * refuses the whole script with its number. InputPlayer queues a script's events from a frame
 * service and can supply frame times, while InputRecorder writes the same line format from a frame
 * service and the input observer. Both register callbacks that capture `this` and withdraw them in
 * their destructors, so the engine must outlive them.
 */
#include "engine/input_file.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/file_io.h"
#include "engine/log.h"

namespace engine {
namespace {

using json = nlohmann::json;
using Limits = InputFileLimits;

// A refusal of one line; ParseInputScript adds the line's number.
struct Refused {
  std::string reason;
};

// The returned reference points into `line` and is valid only as long as that object is.
const json& Field(const json& line, const char* name) {
  auto found = line.find(name);
  if (found == line.end()) throw Refused{fmt::format("\"{}\" is missing", name)};
  return *found;
}

// Both bounds are inclusive.
double Number(const json& line, const char* name, double low, double high) {
  const json& value = Field(line, name);
  if (!value.is_number()) throw Refused{fmt::format("\"{}\" is not a number", name)};
  const double number = value.get<double>();
  if (!std::isfinite(number) || number < low || number > high)
    throw Refused{fmt::format("\"{}\" is {}, not {} to {}", name, value.dump(), low, high)};
  return number;
}

std::uint64_t Whole(const json& line, const char* name, std::uint64_t low, std::uint64_t high) {
  const json& value = Field(line, name);
  // Takes either of the library's integer types; -1 is refused, and so is 3.0, which parses as a
  // floating-point number.
  if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
    throw Refused{fmt::format("\"{}\" is not a whole number of 0 or more", name)};
  const std::uint64_t number = value.get<std::uint64_t>();
  if (number < low || number > high)
    throw Refused{fmt::format("\"{}\" is {}, not {} to {}", name, number, low, high)};
  return number;
}

// Every field of `line` is one its type takes.
void OnlyFields(const json& line, std::initializer_list<const char*> allowed) {
  // Refusing unknown fields means a misspelt name is reported instead of silently doing nothing.
  for (const auto& [key, value] : line.items()) {
    bool known = false;
    for (const char* name : allowed)
      known = known || key == name;
    if (!known) throw Refused{fmt::format("unknown field \"{}\"", key)};
  }
}

bool IsPointer(InputKind kind) {
  return kind == InputKind::Down || kind == InputKind::Move || kind == InputKind::Up ||
         kind == InputKind::Cancel;
}

// Reads one line into `script`; `last` is the frame of the line before.
void ReadLine(std::string_view text, InputScript& script, std::uint64_t& last) {
  // The `false` turns off parse exceptions: malformed text comes back as a discarded value, tested
  // on the next line.
  const json line = json::parse(text, nullptr, false);
  if (line.is_discarded() || !line.is_object()) throw Refused{"not a JSON object"};
  const std::uint64_t frame = Whole(line, "frame", 1, Limits::kMaxFrame);
  // Equal frames are fine, so several events can share one and keep their file order. InputPlayer
  // needs this order, as it stops at the first event of a later frame.
  if (frame < last) throw Refused{fmt::format("frame {} comes after frame {}", frame, last)};
  const json& type = Field(line, "type");
  if (!type.is_string()) throw Refused{"\"type\" is not a text"};
  const std::string name = type.get<std::string>();
  if (name == "clock") {
    OnlyFields(line, {"frame", "type", "dt"});
    // emplace keeps an existing entry and reports false, which is how a repeated frame is caught.
    if (!script.clock.emplace(frame, Number(line, "dt", 0.0, Limits::kMaxDelta)).second)
      throw Refused{fmt::format("a second clock for frame {}", frame)};
  } else {
    InputEvent event;
    if (!InputKindNamed(name, event.kind)) throw Refused{fmt::format("unknown type \"{}\"", name)};
    if (IsPointer(event.kind)) {
      OnlyFields(line, {"frame", "type", "pointer", "x", "y"});
      event.pointer = static_cast<int>(Whole(line, "pointer", 0, Limits::kMaxPointerId));
      event.position = {
          static_cast<float>(Number(line, "x", -Limits::kMaxCoordinate, Limits::kMaxCoordinate)),
          static_cast<float>(Number(line, "y", -Limits::kMaxCoordinate, Limits::kMaxCoordinate))};
    } else {
      OnlyFields(line, {"frame", "type"});
    }
    script.events.push_back({frame, event});
  }
  // Clock lines move this on too, so they and the events share one frame order.
  last = frame;
}

}  // namespace

std::optional<InputScript> ParseInputScript(std::string_view text, std::string& error) {
  InputScript script;
  std::uint64_t last = 0;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // For "a\nb" the first pass takes "a" and leaves "b"; the second finds no newline, takes the
    // rest and empties `text`, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Blank and comment lines are counted as well, so reported numbers match the file and the
    // limit covers every line.
    if (++number > Limits::kMaxLines) {
      error = fmt::format("more than {} lines", Limits::kMaxLines);
      return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    try {
      ReadLine(line, script, last);
    } catch (const Refused& refused) {
      error = fmt::format("line {}: {}", number, refused.reason);
      return std::nullopt;
    } catch (const json::exception&) {
      error = fmt::format("line {}: a field has the wrong type", number);
      return std::nullopt;
    }
  }
  return script;
}

std::optional<InputScript> ReadInputScript(const std::filesystem::path& path, std::string& error) {
  std::optional<std::string> text = ReadFileBounded(path, Limits::kMaxBytes, error);
  if (!text) {
    error = fmt::format("{} {}", path.string(), error);
    return std::nullopt;
  }
  std::optional<InputScript> script = ParseInputScript(*text, error);
  if (!script) error = fmt::format("{}: {}", path.string(), error);
  return script;
}

std::string InputLine(const TimedInput& input) {
  json line = {{"frame", input.frame}, {"type", InputKindName(input.event.kind)}};
  // Other kinds get no pointer fields, since ReadLine would refuse them when the file is read
  // back.
  if (IsPointer(input.event.kind)) {
    line["pointer"] = input.event.pointer;
    line["x"] = input.event.position.x;
    line["y"] = input.event.position.y;
  }
  return line.dump();
}

std::string ClockLine(std::uint64_t frame, double deltaSeconds) {
  return json{{"frame", frame}, {"type", "clock"}, {"dt", deltaSeconds}}.dump();
}

InputPlayer::InputPlayer(InputScript script, Engine& engine) : script_(std::move(script)), engine_(engine) {
  // Delivery follows the frame services, so events queued here arrive in the same frame. With
  // `<=`, events of frames already past when the player starts are queued at its first call and do
  // not block the later ones.
  service_ = engine_.AddFrameService([this] {
    const std::uint64_t frame = engine_.FrameCount();
    while (next_ < script_.events.size() && script_.events[next_].frame <= frame)
      engine_.UserInput().Queue(script_.events[next_++].event);
  });
  // A frame without a clock line yields nullopt, meaning the script sets no time for it. The
  // destructor tests the same condition, so a script without clock lines leaves the engine's frame
  // clock untouched.
  if (!script_.clock.empty())
    engine_.SetFrameClock([this](std::uint64_t frame) -> std::optional<double> {
      auto found = script_.clock.find(frame);
      if (found == script_.clock.end()) return std::nullopt;
      return found->second;
    });
}

InputPlayer::~InputPlayer() {
  engine_.RemoveFrameService(service_);
  if (!script_.clock.empty()) engine_.SetFrameClock({});
}

std::unique_ptr<InputRecorder> InputRecorder::Open(const std::filesystem::path& path, Engine& engine) {
  // An existing file at `path` is emptied on opening; binary mode keeps each line end a single
  // '\n' on every platform.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    log::Error("input: {} cannot be written", path.string());
    return nullptr;
  }
  return std::unique_ptr<InputRecorder>(new InputRecorder(std::move(file), path, engine));
}

InputRecorder::InputRecorder(std::ofstream file, std::filesystem::path path, Engine& engine)
    : file_(std::move(file)), path_(std::move(path)), engine_(engine) {
  // The service runs before the frame's delivery, so a frame's clock line is written ahead of the
  // events the observer adds.
  service_ = engine_.AddFrameService([this] {
    file_.flush();  // what the frame before did
    Write(ClockLine(engine_.FrameCount(), engine_.DeltaTime()));
  });
  engine_.UserInput().SetObserver([this](std::uint64_t frame, const InputEvent& event) {
    ++events_;
    Write(InputLine({frame, event}));
  });
}

InputRecorder::~InputRecorder() {
  engine_.UserInput().SetObserver({});
  engine_.RemoveFrameService(service_);
  // Writes out the lines since the last service call, as no later one will flush them.
  file_.flush();
}

// The first failure is logged once and turns every later call into a no-op. Output is buffered, so
// a failure may show only some lines after the one that caused it.
void InputRecorder::Write(const std::string& line) {
  if (failed_) return;
  file_ << line << '\n';
  if (!file_) {
    failed_ = true;
    log::Error("input: writing {} failed; recording stopped", path_.string());
  }
}

}  // namespace engine
