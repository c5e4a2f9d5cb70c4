#pragma once
// A window: where a running scene is shown and where a person's presses come from. This is the seam
// between the client and the system it runs on for the surface, its events and the audio device; SDL2
// implements it on a desktop (window/sdl), and a build without SDL2 has only the refusal (window/none).
//
// - Present shows a drawn canvas scaled to fit the window with its aspect kept (bars around it).
// - PumpEvents turns what happened since the last call into the engine's input events (engine/input.h),
//   in canvas units: the mouse's buttons and touches become pointer presses (the left button is pointer 0,
//   the middle 1, the right 2, fingers 10 and up), focus loss and minimising pause, their end resumes,
//   the Escape key is the back key, and closing the window is a close event.
// - PlaySound queues mixed sound (stereo float frames at `rate`) on the audio device.
//
// Main thread only: the system's window and its events belong to the thread that made them.

#include <cstddef>
#include <memory>
#include <string>

#include "engine/input.h"
#include "render/canvas.h"

namespace window {

struct WindowOptions {
  std::string title = "Vellandor";
  int width = 960;  // the window's size in screen pixels
  int height = 540;
  int canvasWidth = 960;  // the canvas it shows, in canvas units (one unit is one canvas pixel)
  int canvasHeight = 540;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual void Present(const render::Canvas& canvas) = 0;
  virtual void PumpEvents(engine::Input& input) = 0;
  virtual void PlaySound(const float* stereo, std::size_t frames, int rate) = 0;
};

// The window, or nullptr with an error line when none can be opened (no display, no SDL2 in this build).
std::unique_ptr<Window> OpenWindow(const WindowOptions& options);
// Whether this build can open windows at all.
bool WindowsAvailable();

}  // namespace window
