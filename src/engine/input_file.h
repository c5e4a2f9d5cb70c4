#pragma once
// Input files: what a person did, as JSON lines, so that a session can be replayed headless as a test
// (`client run --input FILE.jsonl`) and recorded in a window run (`--record-input FILE.jsonl`).
//
// One object a line, each with the frame it is delivered in ("frame", 1 or more, never less than the
// line before) and its "type":
//
//   {"frame": 40, "type": "down", "pointer": 0, "x": 320, "y": 180}    also "move", "up", "cancel"
//   {"frame": 90, "type": "pause"}                                      also "resume", "back", "close"
//   {"frame": 12, "type": "clock", "dt": 0.0251}                        the game time frame 12 advanced by
//
// Positions are canvas units from the screen's lower-left corner (engine/input.h). A recording gives
// every frame its clock line, so the replay's game clock is the recorded one and the same presses meet
// the same scene. Empty lines and lines starting with '#' are notes.
//
// Refused, with the line's number: a line that is no JSON object, an unknown type or field, a missing
// or mistyped field, a frame out of order or beyond kMaxFrame, a pointer outside 0..kMaxPointerId, a
// position that is not finite or beyond ±kMaxCoordinate, a clock that is not 0..kMaxDelta seconds or
// given twice for a frame; and a file longer than kMaxBytes or of more than kMaxLines lines.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"

namespace engine {

struct TimedInput {
  std::uint64_t frame = 0;
  InputEvent event;
  bool operator==(const TimedInput&) const = default;
};

struct InputScript {
  std::vector<TimedInput> events;         // in frame order, as written
  std::map<std::uint64_t, double> clock;  // frame -> its game-time delta
  bool operator==(const InputScript&) const = default;
};

struct InputFileLimits {
  static constexpr std::uint64_t kMaxBytes = 64ull << 20;
  static constexpr std::size_t kMaxLines = 1'000'000;
  static constexpr std::uint64_t kMaxFrame = 1ull << 40;
  static constexpr int kMaxPointerId = 1000;
  static constexpr double kMaxCoordinate = 1e6;
  static constexpr double kMaxDelta = 1.0;
};

// The lines of `text`; nothing and `error` ("line N: reason") when one is refused.
std::optional<InputScript> ParseInputScript(std::string_view text, std::string& error);
// The file at `path` the same way; `error` then also names the file ("FILE: line N: reason").
std::optional<InputScript> ReadInputScript(const std::filesystem::path& path, std::string& error);

// One line of the file (without its newline) for an event, and for a frame's clock.
std::string InputLine(const TimedInput& input);
std::string ClockLine(std::uint64_t frame, double deltaSeconds);

// Plays a script on an engine: at the start of each frame (a frame service) the events of that frame are
// queued, so they are delivered in it; and the recorded clock gives frames their game time
// (Engine::SetFrameClock) when the script has one. Remove it (destroy it) before the engine ends.
class InputPlayer {
 public:
  InputPlayer(InputScript script, Engine& engine);
  ~InputPlayer();
  InputPlayer(const InputPlayer&) = delete;
  InputPlayer& operator=(const InputPlayer&) = delete;

  std::size_t Played() const { return next_; }
  std::size_t Count() const { return script_.events.size(); }

 private:
  InputScript script_;
  Engine& engine_;
  Engine::FrameServiceId service_ = 0;
  std::size_t next_ = 0;
};

// Writes what an engine's input delivers, and each frame's clock, to a file as it happens (a line is
// flushed at the end of its frame, so a run that is killed keeps what it did). Destroy it before the
// engine ends.
class InputRecorder {
 public:
  // nullptr with an error line when the file cannot be made.
  static std::unique_ptr<InputRecorder> Open(const std::filesystem::path& path, Engine& engine);
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  std::size_t EventsWritten() const { return events_; }

 private:
  InputRecorder(std::ofstream file, std::filesystem::path path, Engine& engine);
  void Write(const std::string& line);

  std::ofstream file_;
  std::filesystem::path path_;
  Engine& engine_;
  Engine::FrameServiceId service_ = 0;
  std::size_t events_ = 0;
  bool failed_ = false;
};

}  // namespace engine
