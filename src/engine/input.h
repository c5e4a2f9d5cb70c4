#pragma once
// Input of the running application: pointer presses (mouse or touch, several at once), the app's pause
// and resume, and the back key. Events are queued from anywhere (the window's event pump, an input file,
// a test) and delivered on the main thread at one place in the frame: right after the frame services,
// before the Start calls and the Update phase, in the order queued.
//
// - Coordinates are canvas units from the lower-left corner of the screen, y upwards, on a screen of
//   ScreenSize() (the size the renderer draws at); the layout of engine/ui_layout.h says what lies where.
// - Down: the top-most element under the point that takes presses (HitTest) is found, and from it up its
//   parents the nearest object with an active, enabled PointerHandler; that object's handlers receive
//   the press (down, every move, then up or cancel) until it ends. A press that finds no handler is
//   swallowed by the element it hit. A second down of a pointer still down cancels its first press.
// - Up and cancel tell the handlers whether the pointer is on the receiving element (laid out afresh).
// - Pause, resume and back reach the listeners of OnPause (true, then false) and OnBack; close (the
//   window was closed) quits the application with exit code 0.
//
// Bounds: at most kMaxQueued events wait for one frame (more are dropped with one warning a frame) and at
// most kMaxPointers presses are held at once (a down beyond that is ignored with a warning). Each
// event's delivery is one engine callback: an exception ends that event only. Thread: Queue is safe from
// any thread; everything else is for the main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/callbacks.h"
#include "engine/component.h"
#include "engine/object.h"

namespace engine {

class GameObject;

enum class InputKind : std::uint8_t { Down, Move, Up, Cancel, Pause, Resume, Back, Close };

struct InputEvent {
  InputKind kind = InputKind::Down;
  int pointer = 0;           // pointer events only
  glm::vec2 position{0.0f};  // pointer events only, canvas units
  bool operator==(const InputEvent&) const = default;
};

class Input {
 public:
  static constexpr std::size_t kMaxQueued = 4096;
  static constexpr std::size_t kMaxPointers = 10;
  static constexpr glm::vec2 kDefaultScreenSize{960.0f, 540.0f};

  // Queues `event` for the next delivery (this frame's, when its delivery has not run yet).
  void Queue(const InputEvent& event);
  // A press and release at `point` (queued both), as a tap of `pointer`.
  void QueueTap(glm::vec2 point, int pointer = 0);
  // A tap on `object`'s element as the scene is laid out now, at `at` of its own coordinates (from its
  // lower-left corner, in its units) or in its middle: what a person does to press it. False (and nothing
  // queued) when the object is not an element that lies on the screen.
  bool QueueTapOn(const GameObject& object, std::optional<glm::vec2> at = std::nullopt, int pointer = 0);

  glm::vec2 ScreenSize() const { return screenSize_; }
  void SetScreenSize(glm::vec2 size) { screenSize_ = size; }

  // Told of every event as it is delivered, with the frame it is delivered in (an input recorder).
  void SetObserver(std::function<void(std::uint64_t frame, const InputEvent&)> observer) {
    observer_ = std::move(observer);
  }

  Callbacks<bool>& OnPause() { return onPause_; }  // true: the app went to the background
  Callbacks<>& OnBack() { return onBack_; }        // the phone's back key

  // The pointers pressed now.
  std::size_t PressCount() const { return presses_.size(); }

  // The engine's delivery of the queued events (Engine::Frame calls it).
  // `roots` is asked only when there is something to deliver.
  void Deliver(const std::function<std::vector<GameObject*>()>& roots, std::uint64_t frame);

 private:
  struct Press {
    Ref<GameObject> receiver;
    std::vector<Ref<Component>> handlers;
    glm::vec2 last{0.0f};
  };
  void DeliverOne(const std::vector<GameObject*>& roots, const InputEvent& event);
  void Begin(const std::vector<GameObject*>& roots, const InputEvent& event);
  // Sends `kind` of `event` to the press's handlers and, for up and cancel, ends the press.
  void Continue(const std::vector<GameObject*>& roots, const InputEvent& event);

  std::mutex queueMutex_;  // guards queued_ and dropped_: any thread queues, the main thread drains
  std::vector<InputEvent> queued_;
  std::size_t dropped_ = 0;
  std::vector<InputEvent> delivering_;  // main thread only; keeps its capacity
  std::map<int, Press> presses_;
  glm::vec2 screenSize_ = kDefaultScreenSize;
  std::function<void(std::uint64_t, const InputEvent&)> observer_;
  Callbacks<bool> onPause_;
  Callbacks<> onBack_;
};

// "down", "move", "up", "cancel", "pause", "resume", "back", "close".
const char* InputKindName(InputKind kind);
// The kind named `name`; false when none is.
bool InputKindNamed(std::string_view name, InputKind& kind);

}  // namespace engine
