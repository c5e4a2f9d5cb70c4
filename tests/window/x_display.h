#pragma once
// A virtual X display of a test's own (Xvfb, which picks a free display number), and what a person and
// a window manager do on it: find a window by its title, look at it, close it. Xlib stays inside the
// .cpp, whose macros (None, Window, Status) would clash with everything else.

#include <memory>
#include <string>

#include "render/canvas.h"
#include "support/program.h"

namespace windowtest {

// The sanitizer options of a program that opens a window (under the asan preset): errors still end it,
// but leaks are not counted, since the system libraries SDL brings up (D-Bus) keep allocations to the
// process's end that are theirs, not the client's. Headless runs keep the preset's leak check.
inline constexpr const char* kWindowRunSanitizers = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1";

class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Up() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }  // ":N", for DISPLAY
  // The top-level window titled `title`, 0 when there is none (yet).
  unsigned long Find(const std::string& title) const;
  // What the window shows, from the X server's own pixels; nullptr when it cannot be read.
  std::unique_ptr<render::Canvas> Screenshot(unsigned long window) const;
  // What a window manager sends when the person closes the window (WM_DELETE_WINDOW).
  void Close(unsigned long window) const;

 private:
  testsupport::RunningProgram server_;
  std::string name_;
  void* display_ = nullptr;  // Display*
};

}  // namespace windowtest
