#pragma once
// The headless engine: the scene's root objects, the frame loop and its clock, the main-thread queue.
//
// One Engine is alive at a time (Engine::Current()). Tests construct one, build objects and call Step(dt)
// to advance a test clock frame by frame; the program calls Run(), which paces real time at the target
// frame rate. Game time is read at the start of a frame and stays the same throughout it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"

namespace engine {

class Engine {
 public:
  static constexpr double kFixedStep = 0.02;  // game seconds per fixed step

  Engine();
  ~Engine();  // destroys every object (OnDisable/OnDestroy run) and clears the main-thread queue
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool HasCurrent();

  // One frame with the clock advanced by `deltaSeconds` of game time (default one 40 fps frame).
  void Step(double deltaSeconds = 1.0 / 40.0);
  // Runs frames paced at Application().TargetFrameRate() until Quit() is called or `maxFrames` frames
  // have run (unbounded when empty). Returns the number of frames run.
  std::uint64_t Run(std::optional<std::uint64_t> maxFrames = std::nullopt);
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // The clock, as read at the start of the current frame.
  double Time() const { return time_; }
  double DeltaTime() const { return deltaTime_; }
  double FixedTime() const { return fixedTime_; }
  std::uint64_t FrameCount() const { return frameCount_; }
  // Real seconds since this engine started (steady clock), for code that must measure wall time.
  double RealtimeSinceStartup() const;

  // Queues `action` to run on the main thread at the start of the next frame, in the order posted.
  // Safe from any thread.
  void Post(std::function<void()> action);

  ApplicationSettings& Application() { return application_; }

  // The scene's root objects, in creation order.
  std::vector<GameObject*> Roots() const;
  // Destroys every root object now (OnDisable and OnDestroy run), e.g. to load another scene.
  void DestroyAll();

 private:
  friend class GameObject;
  friend void Destroy(Object* object);
  void AddRoot(std::unique_ptr<GameObject> root);
  std::unique_ptr<GameObject> TakeRoot(GameObject* root);
  void RunPosted();
  void RunFixedSteps();
  void RunUpdates();
  void RunRoutines();
  void RunLateUpdates();
  void RunDestruction();

  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Object*> pendingDestroy_;
  std::mutex postedMutex_;  // guards posted_: worker threads post, the main thread drains
  std::vector<std::function<void()>> posted_;
  ApplicationSettings application_;
  double time_ = 0;
  double deltaTime_ = 0;
  double fixedTime_ = 0;
  std::uint64_t frameCount_ = 0;
  bool quitRequested_ = false;
  double startReal_ = 0;
};

}  // namespace engine
