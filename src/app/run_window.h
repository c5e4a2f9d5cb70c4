#pragma once
// The window and input options of `run`:
//   --window [--window-size WxH]  shows the scene in a window (window/window.h) and takes a person's
//                                 presses from it; closing it ends the run with exit code 0
//   --input FILE.jsonl            plays the input file's events at their frames (engine/input_file.h)
//   --record-input FILE.jsonl     writes every delivered event and each frame's clock to FILE
// The canvas a window shows and input files speak of is --render-size canvas units.

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "app/run_render.h"
#include "engine/engine.h"
#include "engine/input_file.h"
#include "gameplay/audio/audio_recorder.h"
#include "window/window.h"

namespace app {

struct InputArgs {
  bool window = false;
  std::string windowSize;  // empty: the canvas's size
  std::string input;
  std::string recordInput;
};

void AddInputOptions(CLI::App& command, InputArgs& args);

// What the options decide before the scene loads: whether a window can be had at all, and the input file,
// checked whole. False (logged) when an option or a line of the file is refused.
bool ReadInputOptions(const InputArgs& args, std::optional<engine::InputScript>& script);

// The running parts: a window showing each frame (and its sound), the player of the input file, the
// recorder. Destroy before the engine ends.
class InputSession {
 public:
  // False (logged) when the window cannot be opened or the record file made.
  static std::unique_ptr<InputSession> Start(const InputArgs& args, const RenderArgs& render,
                                             std::optional<engine::InputScript> script,
                                             engine::Engine& engine, gameplay::AudioRecorder* sound);
  ~InputSession();

 private:
  explicit InputSession(engine::Engine& engine) : engine_(engine) {}
  void ShowFrame();

  engine::Engine& engine_;
  std::unique_ptr<window::Window> window_;
  std::unique_ptr<render::Font> font_;
  render::Drawers drawers_;
  int canvasWidth_ = 0, canvasHeight_ = 0;
  std::unique_ptr<render::Canvas> canvas_;  // drawn afresh each frame, kept so a frame allocates nothing
  std::unique_ptr<engine::InputPlayer> player_;
  std::unique_ptr<engine::InputRecorder> recorder_;
  gameplay::AudioRecorder* sound_ = nullptr;
  engine::Engine::FrameServiceId service_ = 0;
};

}  // namespace app
