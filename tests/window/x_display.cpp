/*
 * Starts an Xvfb server and acts on its windows through one Xlib connection, held as a void
 * pointer and cast back by X(). The constructor reads the display number from the server, then
 * connects; Find yields the window id that Screenshot and Close take. These three use the
 * connection unchecked, so call them only once Up() is true.
 */
#include "x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>

namespace windowtest {
namespace {

::Display* X(void* display) {
  return static_cast<::Display*>(display);
}

// Xlib's default handler ends the process; a request that fails here fails its call instead.
int IgnoreError(::Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

VirtualDisplay::VirtualDisplay()
    : server_("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"},
              {.input = "", .mergeErrors = false, .timeLimit = std::chrono::seconds(120)}) {
  // With -displayfd 1, Xvfb prints its number on stdout once it is ready for connections; "99"
  // becomes ":99".
  const std::string number = server_.Line();
  if (number.empty()) return;
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  // The handler is process-wide, not per display.
  XSetErrorHandler(IgnoreError);
}

VirtualDisplay::~VirtualDisplay() {
  // Disconnect while the server still runs: Xlib ends the process when a connection breaks.
  if (display_) XCloseDisplay(X(display_));
  server_.Terminate();
  server_.Wait();
}

unsigned long VirtualDisplay::Find(const std::string& title) const {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(X(display_), DefaultRootWindow(X(display_)), &root, &parent, &children, &count)) return 0;
  ::Window found = 0;
  // Only direct children of the root are searched, bottom of the stack first, so the lowest of
  // equal titles wins.
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(X(display_), children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

std::unique_ptr<render::Canvas> VirtualDisplay::Screenshot(unsigned long window) const {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(X(display_), window, &attributes)) return nullptr;
  XImage* image =
      XGetImage(X(display_), window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return nullptr;
  auto canvas = std::make_unique<render::Canvas>(attributes.width, attributes.height);
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x) {
      // Pixels are read as 0xRRGGBB: 0xff8000 gives 1.0, about 0.5 and 0.
      const unsigned long pixel = XGetPixel(image, x, y);
      canvas->Blend(
          x, y,
          {((pixel >> 16) & 0xff) / 255.0f, ((pixel >> 8) & 0xff) / 255.0f, (pixel & 0xff) / 255.0f, 1});
    }
  XDestroyImage(image);
  return canvas;
}

void VirtualDisplay::Close(unsigned long window) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(X(display_), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(X(display_), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(X(display_), window, False, NoEventMask, &event);
  // XSendEvent only queues the request; the flush sends it without waiting for a reply.
  XFlush(X(display_));
}

}  // namespace windowtest
