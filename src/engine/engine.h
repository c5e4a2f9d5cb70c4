#pragma once
// The headless engine: the scene's root objects, the frame loop and its clock, the main-thread queue.
//
// One Engine is alive at a time (Engine::Current()). Tests construct one, build objects and call Step(dt)
// to advance a test clock frame by frame; the program calls Run(), which paces real time at the target
// frame rate. Game time is read at the start of a frame and stays the same throughout it.
//
// One frame: read the clock; posted actions (in posted order); frame services (in the order added);
// input (the queued pointer, pause and back events, engine/input.h); Start of components enabled since the
// last frame; fixed steps (FixedUpdate once per whole 0.02 s of game time accumulated); Update; routines;
// LateUpdate; deferred destruction. Every engine callback (one lifecycle call, routine step, posted action or
// service poll) is guarded: an exception escaping it is logged at error level with its what() text and the
// frame goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/tick_list.h"
#include "engine/update_batch.h"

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
  // The running engine, or nullptr: for per-frame code that must not pay for a call.
  static Engine* CurrentOrNull() { return current_; }

  // One frame with the clock advanced by `deltaSeconds` of game time (default one 40 fps frame).
  void Step(double deltaSeconds = 1.0 / 40.0);
  // Runs frames paced at Application().TargetFrameRate() until a quit is requested or `maxFrames`
  // frames have run (unbounded when empty). Returns the number of frames run.
  std::uint64_t Run(std::optional<std::uint64_t> maxFrames = std::nullopt);
  // Gives Run's frames their game-time deltas: `clock(frame)` for each frame about to run (1 for the
  // first), measured real time where it answers nothing. A replay sets the clock it recorded; empty
  // clears it. Pacing stays the same.
  using FrameClock = std::function<std::optional<double>(std::uint64_t frame)>;
  void SetFrameClock(FrameClock clock) { frameClock_ = std::move(clock); }
  // Quit() is Application().RequestQuit(0): the application's one quit request.
  void Quit() { application_.RequestQuit(0); }
  bool QuitRequested() const { return application_.QuitRequested(); }

  // The clock, as read at the start of the current frame.
  double Time() const { return time_; }
  double DeltaTime() const { return deltaTime_; }
  double FixedTime() const { return fixedTime_; }
  std::uint64_t FrameCount() const { return frameCount_; }
  // Frames run so far by every engine of the process: names the current frame uniquely, also across
  // engines (FrameCount() starts afresh with each engine).
  static std::uint64_t FrameSerial() { return frameSerial_; }
  // Real seconds since this engine started (steady clock), for code that must measure wall time.
  double RealtimeSinceStartup() const;

  // Queues `action` to run on the main thread at the start of the next frame, in the order posted.
  // Safe from any thread.
  void Post(std::function<void()> action);

  // A poll run once per frame, right after the posted actions (web requests, archive loads). Main thread.
  using FrameServiceId = std::uint64_t;
  FrameServiceId AddFrameService(std::function<void()> poll);
  void RemoveFrameService(FrameServiceId id);

  // Runs `action` once when the frame in progress on the calling thread ends, after its deferred
  // destruction, in the order given; false, keeping nothing, when no frame is in progress on this thread
  // (a worker thread, or code outside the frame loop). What a frame gathers (its sends) goes out there.
  static bool AtEndOfThisFrame(std::function<void()> action);

  ApplicationSettings& Application() { return application_; }
  // Presses, pause and back: queued from anywhere, delivered after the frame services.
  engine::Input& UserInput() { return input_; }

  // The scene's root objects, in creation order.
  std::vector<GameObject*> Roots() const;
  // Destroys every root object (OnDisable and OnDestroy run), e.g. to load another scene: at once when
  // called from outside the engine's callbacks, else at the end of the current frame.
  void DestroyAll();

  // True while a lifecycle call, routine step, posted action or service poll is running.
  static bool InCallback();

 private:
  friend class GameObject;
  friend class Component;
  friend void Destroy(Object* object);
  struct FrameService {
    FrameServiceId id;
    std::function<void()> poll;
    bool removed = false;  // erased after the polls of the frame: a poll may remove itself
  };

  void Frame(double deltaSeconds);
  void AddRoot(std::unique_ptr<GameObject> root);
  std::unique_ptr<GameObject> TakeRoot(GameObject* root);
  void Register(Component* component);
  void Unregister(Component* component);
  // Lists `component` in the phases it takes part in now: its ticks (FixedUpdate and Update also while
  // it has not started, so that its Start runs where it always did) and routines while it has any.
  void SyncTicks(Component* component);
  void QueueStart(Component* component);
  void QueueDestroy(Object* object);
  void DestroyTreeNow(GameObject* object);
  void DestroyComponentNow(Component* component);
  void RunPosted();
  void RunFrameServices();
  void RunStarts();
  void StartNow(Component* component);
  static bool Ticking(const Component* component);
  void RunFixedSteps();
  void RunUpdates();
  void RunRoutines();
  void RunLateUpdates();
  void RunDestruction();
  void CompactTickLists();
  void RunFrameEnds();

  static Engine* current_;
  static inline std::uint64_t frameSerial_ = 0;  // main thread only
  Engine* previous_ = nullptr;
  ChildList roots_;
  // The attached components of each phase in the order added; a phase walks those attached before it
  // began, so components added during a phase wait for the next one. Components that take no part in a
  // phase cost it nothing.
  TickList fixedUpdates_, updates_, lateUpdates_, routineOwners_;
  // The started components of classes updated in batches (engine/update_batch.h), one list per batch in
  // the order first used; boxed, so that a batch first used during the Update phase moves no list.
  struct BatchMembers {
    const UpdateBatch* batch;
    TickList members;
  };
  std::vector<std::unique_ptr<BatchMembers>> batches_;
  std::vector<TickList::Walk> batchWalks_;  // the Update phase's walks of batches_; keeps its capacity
  TickList& MembersOf(const UpdateBatch* batch);
  std::uint64_t nextOrder_ = 1;  // attach order of the next component
  std::vector<Handle> pendingStart_, startsRunning_;
  std::vector<Handle> pendingDestroy_;
  std::mutex postedMutex_;  // guards posted_: worker threads post, the main thread drains
  std::vector<std::function<void()>> posted_;
  std::vector<std::function<void()>> postedRunning_;     // main thread only; keeps its capacity
  std::vector<std::unique_ptr<FrameService>> services_;  // boxed: a poll may add services while it runs
  FrameServiceId nextServiceId_ = 0;
  std::vector<std::function<void()>> frameEnds_;  // AtEndOfThisFrame's actions of the frame in progress
  bool servicesHaveHoles_ = false;
  bool inFrame_ = false;
  ApplicationSettings application_;
  engine::Input input_;
  FrameClock frameClock_;
  double time_ = 0;
  double deltaTime_ = 0;
  double fixedTime_ = 0;
  std::uint64_t frameCount_ = 0;
  double startReal_ = 0;
  std::uint64_t fixedSteps_ = 0;  // fixed steps run; FixedTime() is this times kFixedStep
};

}  // namespace engine
