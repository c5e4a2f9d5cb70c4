/*
 * Connects the input options of a run to a live engine: a window that shows each frame and takes
 * presses, a player for an input file and a recorder. ReadInputOptions checks the options and
 * reads the file; Start then takes that script and attaches the parts that were asked for. From
 * then on the engine calls ShowFrame through a frame service, and the sound recorder feeds the
 * window through a listener. Both hold raw pointers into the session, so the destructor detaches
 * them first, and the engine and recorder must outlive the session.
 */
#include "app/run_window.h"

#include "engine/log.h"
#include "render/scene_renderer.h"

namespace app {

// CLI11 keeps references to these fields and fills them while parsing, so args must still exist
// when the command line is parsed.
void AddInputOptions(CLI::App& command, InputArgs& args) {
  command.add_flag("--window", args.window,
                   "Show the scene in a window and take presses from it; closing it ends the run");
  command.add_option("--window-size", args.windowSize,
                     "With --window: its WIDTHxHEIGHT in screen pixels (default: the --render-size)");
  command.add_option("--input", args.input,
                     "Play the presses of this input file (JSON lines, see docs/engine.md) at their frames");
  command.add_option("--record-input", args.recordInput,
                     "Write every press, pause, back key and frame clock to this input file");
}

// Without --input it returns true and leaves script as it was, so an empty script means nothing to
// play, not a failure.
bool ReadInputOptions(const InputArgs& args, std::optional<engine::InputScript>& script) {
  if (!args.windowSize.empty() && !args.window) {
    engine::log::Error("--window-size needs --window");
    return false;
  }
  if (args.window && !window::WindowsAvailable()) {
    window::OpenWindow({});  // says why
    return false;
  }
  if (args.input.empty()) return true;
  std::string error;
  script = engine::ReadInputScript(args.input, error);
  if (!script) {
    engine::log::Error("--input {}", error);
    return false;
  }
  engine::log::Info("input {}: {} events", args.input, script->events.size());
  return true;
}

std::unique_ptr<InputSession> InputSession::Start(const InputArgs& args, const RenderArgs& render,
                                                  std::optional<engine::InputScript> script,
                                                  engine::Engine& engine, gameplay::AudioRecorder* sound) {
  // The session exists before anything is attached, so an early return below destroys it and its
  // destructor detaches whatever was already connected.
  std::unique_ptr<InputSession> session(new InputSession(engine));
  int width = 0, height = 0;
  if (!ParseSize(render.size, width, height) || width < 1 || height < 1 || width > render::Canvas::kMaxSide ||
      height > render::Canvas::kMaxSide) {
    engine::log::Error("--render-size {}: WIDTHxHEIGHT expected, each side 1 to {}", render.size,
                       render::Canvas::kMaxSide);
    return nullptr;
  }
  session->canvasWidth_ = width;
  session->canvasHeight_ = height;
  // Presses speak of the canvas the pictures show, window or not.
  engine.UserInput().SetScreenSize({width, height});
  if (args.window) {
    window::WindowOptions options;
    options.canvasWidth = width;
    options.canvasHeight = height;
    options.width = width;
    options.height = height;
    // Both sides already hold the render size, so an absent --window-size leaves them as they are.
    if (!args.windowSize.empty() &&
        (!ParseSize(args.windowSize, options.width, options.height) || options.width < 1 ||
         options.height < 1 || options.width > 16384 || options.height > 16384)) {
      engine::log::Error("--window-size {}: WIDTHxHEIGHT expected, each side 1 to 16384", args.windowSize);
      return nullptr;
    }
    session->font_ = render::Font::Load(render.font);
    if (!session->font_) return nullptr;
    session->window_ = window::OpenWindow(options);
    if (!session->window_) return nullptr;
    session->drawers_ = GameDrawers();
    if (sound) {
      // The listener captures the bare window pointer. It stays valid because the destructor
      // clears the listener before window_ is destroyed.
      window::Window* shown = session->window_.get();
      sound->SetListener([shown](const float* stereo, std::size_t frames) {
        shown->PlaySound(stereo, frames, gameplay::AudioRecorder::kRate);
      });
      session->sound_ = sound;
    }
    // Registered only once font, window and drawers are set, so ShowFrame can use them without
    // checks.
    session->service_ = engine.AddFrameService([raw = session.get()] { raw->ShowFrame(); });
  }
  if (script) session->player_ = std::make_unique<engine::InputPlayer>(std::move(*script), engine);
  if (!args.recordInput.empty()) {
    session->recorder_ = engine::InputRecorder::Open(args.recordInput, engine);
    if (!session->recorder_) return nullptr;
  }
  return session;
}

// The body runs before the members are destroyed, so no sound or frame can reach a window that is
// gone. A service_ of 0 means none was added.
InputSession::~InputSession() {
  if (sound_) sound_->SetListener({});
  if (service_ != 0) engine_.RemoveFrameService(service_);
  if (recorder_) engine::log::Info("input: {} events recorded", recorder_->EventsWritten());
}

void InputSession::ShowFrame() {
  // What the person did since the last frame is delivered in this one; the picture is what the last
  // frame left.
  window_->PumpEvents(engine_.UserInput());
  if (!canvas_) canvas_ = std::make_unique<render::Canvas>(canvasWidth_, canvasHeight_);
  // The canvas is reused, so without clearing, the last picture would show wherever nothing is
  // drawn.
  canvas_->Clear({0, 0, 0, 1});
  render::DrawScene(engine_.Roots(), drawers_, font_.get(), *canvas_);
  window_->Present(*canvas_);
}

}  // namespace app
