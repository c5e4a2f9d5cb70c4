// The window on SDL2: one SDL window with a renderer that scales a streaming texture of the canvas, its
// event queue read once a frame, and an audio device fed through SDL's own queue (no callback thread of
// ours). SDL is told to leave the process's signal handlers alone: `client run` keeps Ctrl-C its own.
#include <SDL.h>

#include <algorithm>
#include <map>

#include "engine/log.h"
#include "window/letterbox.h"
#include "window/window.h"

namespace window {
namespace {

// Sound queued ahead of the device beyond this many seconds is dropped, so a stall never grows a delay.
constexpr double kMaxQueuedSeconds = 0.5;
// Must stay above the highest number MousePointer gives, which is 9, so that a finger and a mouse
// button never share a pointer.
constexpr int kFirstFingerPointer = 10;

// Takes over a window and a renderer that are already made; the texture waits for the first
// Present and the audio device for the first sound. Present places the picture with FitCanvas and
// OnCanvas undoes the same fit, so a press lands on what is seen under it.
class SdlWindow final : public Window {
 public:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer, const WindowOptions& options)
      : window_(window), renderer_(renderer), canvasSize_(options.canvasWidth, options.canvasHeight) {}
  // The texture goes before its renderer and the renderer before its window; SDL_Quit shuts down
  // the whole library and therefore comes last. The audio device and the texture may never have
  // been made.
  ~SdlWindow() override {
    if (audio_ != 0) SDL_CloseAudioDevice(audio_);
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void Present(const render::Canvas& canvas) override {
    // The texture is kept from frame to frame and made anew when the canvas changes size, as a
    // texture's size is fixed at creation. After a failed creation texture_ is null, so the next
    // call tries again.
    if (!texture_ || textureWidth_ != canvas.Width() || textureHeight_ != canvas.Height()) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                   canvas.Width(), canvas.Height());
      textureWidth_ = canvas.Width();
      textureHeight_ = canvas.Height();
      if (!texture_) {
        engine::log::Error("window: the picture cannot be shown: {}", SDL_GetError());
        return;
      }
    }
    // The last argument is the length of a row in bytes, four to a pixel: 3840 for a canvas 960
    // wide.
    SDL_UpdateTexture(texture_, nullptr, canvas.Pixels().data(), canvas.Width() * 4);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const Letterbox box = FitCanvas({canvas.Width(), canvas.Height()}, {width, height});
    const SDL_Rect target{static_cast<int>(box.offset.x), static_cast<int>(box.offset.y),
                          static_cast<int>(box.size.x), static_cast<int>(box.size.y)};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Clears the whole output, since the copy below covers only the box and the bars would
    // otherwise keep undefined content.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

  void PumpEvents(engine::Input& input) override {
    SDL_Event event;
    // Bounded by the queue SDL keeps; each event is taken once.
    while (SDL_PollEvent(&event) == 1)
      Translate(event, input);
  }

  void PlaySound(const float* stereo, std::size_t frames, int rate) override {
    if (frames == 0 || !OpenAudio(rate)) return;
    const auto bytes = static_cast<Uint32>(frames * 2 * sizeof(float));
    // Both sides count bytes, two floats to a frame: at a rate of 48000 the limit is 0.5 * 48000 *
    // 2 * 4 = 192000. A block that would pass it is dropped whole, and what is already queued
    // still plays.
    if (SDL_GetQueuedAudioSize(audio_) + bytes > kMaxQueuedSeconds * rate * 2 * sizeof(float)) return;
    SDL_QueueAudio(audio_, stereo, bytes);
  }

 private:
  // Takes a point in the units of SDL_GetWindowSize, which mouse events use, rather than in the
  // renderer's output pixels that Present works with. The size is asked for each time because the
  // window can be resized.
  glm::vec2 OnCanvas(float x, float y) const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return FitCanvas(canvasSize_, {width, height}).ToCanvas({x, y}, canvasSize_);
  }
  static int MousePointer(Uint8 button) {
    switch (button) {
      case SDL_BUTTON_LEFT:
        return 0;
      case SDL_BUTTON_MIDDLE:
        return 1;
      case SDL_BUTTON_RIGHT:
        return 2;
      default:
        // Further buttons follow from 7 on: button 4 gives 7, button 5 gives 8, and 6 and above
        // share 9, just below the first finger.
        return 3 + std::min<int>(button, 6);
    }
  }
  // The pointer of a finger; -1 when more fingers are down than the engine takes.
  int FingerPointer(SDL_FingerID finger, bool starts) {
    auto found = fingers_.find(finger);
    if (found != fingers_.end()) return found->second;
    // Only a finger going down gets a new number, so the moves and the lift of a finger that was
    // turned away are ignored as well.
    if (!starts || fingers_.size() >= engine::Input::kMaxPointers) return -1;
    // Takes the lowest free number: with 10 and 12 in use, the new finger gets 11.
    int pointer = kFirstFingerPointer;
    while (std::any_of(fingers_.begin(), fingers_.end(),
                       [pointer](const auto& f) { return f.second == pointer; }))
      ++pointer;
    fingers_[finger] = pointer;
    return pointer;
  }
  void SetPaused(bool paused, engine::Input& input) {
    // Minimising can bring both a minimise and a focus-loss event; only a change of state is
    // queued, so the engine gets one Pause and later one Resume.
    if (paused == paused_) return;
    paused_ = paused;
    input.Queue({paused ? engine::InputKind::Pause : engine::InputKind::Resume});
  }

  void Translate(const SDL_Event& event, engine::Input& input) {
    using engine::InputKind;
    switch (event.type) {
      case SDL_QUIT:
        input.Queue({InputKind::Close});
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            input.Queue({InputKind::Close});
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            SetPaused(true, input);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
            SetPaused(false, input);
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        // Key repeats are skipped, so holding the key down gives a single Back.
        if (!event.key.repeat &&
            (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.scancode == SDL_SCANCODE_AC_BACK))
          input.Queue({InputKind::Back});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID) break;  // a finger, which comes on its own
        input.Queue({event.type == SDL_MOUSEBUTTONDOWN ? InputKind::Down : InputKind::Up,
                     MousePointer(event.button.button), OnCanvas(event.button.x, event.button.y)});
        break;
      case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        // One motion event covers all held buttons, so each held one of the first three gets its
        // own Move: with left and right down, pointers 0 and 2 both move. Motion with none of them
        // held queues nothing.
        for (Uint8 button = SDL_BUTTON_LEFT; button <= SDL_BUTTON_RIGHT; ++button)
          if (event.motion.state & SDL_BUTTON(button))
            input.Queue({InputKind::Move, MousePointer(button), OnCanvas(event.motion.x, event.motion.y)});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const int pointer = FingerPointer(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
        if (pointer < 0) break;
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        // SDL gives touch positions as shares of the window, from 0 to 1, so they are scaled to
        // window units first: 0.5 across a window 960 wide is 480.
        const glm::vec2 at = OnCanvas(event.tfinger.x * width, event.tfinger.y * height);
        const InputKind kind = event.type == SDL_FINGERDOWN ? InputKind::Down
                               : event.type == SDL_FINGERUP ? InputKind::Up
                                                            : InputKind::Move;
        // The number is freed only after it was looked up above, so the Up still carries it and
        // the next finger to go down may reuse it.
        if (kind == InputKind::Up) fingers_.erase(event.tfinger.fingerId);
        input.Queue({kind, pointer, at});
        break;
      }
      default:
        break;
    }
  }

  bool OpenAudio(int rate) {
    if (audio_ != 0) return true;
    if (audioFailed_) return false;
    // Set before the attempt so that both failing returns below leave it set, and later sounds
    // return early without another warning; success clears it at the end.
    audioFailed_ = true;  // one attempt, one line
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      engine::log::Warning("window: no audio device, the run stays silent: {}", SDL_GetError());
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    // The zeroed spec has no callback, which SDL_QueueAudio requires. Allowing no changes (the
    // last 0) makes SDL convert where the device differs, so the queue takes stereo floats as they
    // come.
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio_ == 0) {
      engine::log::Warning("window: no audio device, the run stays silent: {}", SDL_GetError());
      return false;
    }
    // SDL opens a device paused; without this the queue would fill up and nothing would be heard.
    SDL_PauseAudioDevice(audio_, 0);
    audioFailed_ = false;
    return true;
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  glm::vec2 canvasSize_;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  bool audioFailed_ = false;
  bool paused_ = false;
  std::map<SDL_FingerID, int> fingers_;
};

}  // namespace

std::unique_ptr<Window> OpenWindow(const WindowOptions& options) {
  // Has to come before SDL_Init, which is where SDL would install its handlers.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    engine::log::Error("--window: no window can be opened: {}", SDL_GetError());
    return nullptr;
  }
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, SDL_WINDOW_RESIZABLE);
  if (!window) {
    engine::log::Error("--window: no window can be opened: {}", SDL_GetError());
    SDL_Quit();
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  // When SDL's own choice of renderer fails, the software one is tried before giving up. Each
  // failure from here back undoes the steps that had succeeded.
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    engine::log::Error("--window: the window cannot be drawn on: {}", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  engine::log::Info("window: {}x{} pixels showing the {}x{} canvas", options.width, options.height,
                    options.canvasWidth, options.canvasHeight);
  // From here on the SdlWindow owns both handles, and its destructor also ends SDL.
  return std::make_unique<SdlWindow>(window, renderer, options);
}

bool WindowsAvailable() {
  return true;
}

}  // namespace window
