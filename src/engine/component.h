#pragma once
// The base of every behaviour attached to a GameObject, with the engine's lifecycle calls.
//
// Order (see docs/engine.md): adding a component to an object that is active in the hierarchy runs Awake
// and then OnEnable at once; on an inactive object they run when it first becomes active in the hierarchy.
// Start runs before the component's first FixedUpdate or Update. Each frame: posted main-thread actions,
// frame services, Start of components enabled since the last frame, fixed steps, Update, routines,
// LateUpdate, then deferred destruction (OnDisable if enabled, then OnDestroy). A component added during
// Update, routines or LateUpdate gets its Start and first Update on the next frame.
// An exception escaping one lifecycle call is logged at error level and ends only that call.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class GameObject;
class Transform;
struct UpdateBatch;
class UpdateRun;

// Gives a component class its registry type name: put ENGINE_COMPONENT(Name) in the class body.
#define ENGINE_COMPONENT(TypeName_)                         \
 public:                                                    \
  static constexpr std::string_view kTypeName = #TypeName_; \
  std::string_view TypeName() const override {              \
    return kTypeName;                                       \
  }                                                         \
                                                            \
 private:

class Component : public Object {
 public:
  ~Component() override;

  virtual std::string_view TypeName() const = 0;

  GameObject* GetGameObject() const { return owner_; }
  Transform& GetTransform() const;
  // A component of the same object (shorthand for GetGameObject()->GetComponent<T>()).
  template <class T>
  T* GetComponent() const;

  bool Enabled() const { return enabled_; }
  // Disabling runs OnDisable (when it was active and enabled) and stops Update calls; routines go on.
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  // Runs the routine at once up to its first wait, then once per frame after Update. On an object that is
  // not active in the hierarchy the routine is not started (error log) and the id is empty.
  RoutineId StartRoutine(Routine routine);
  // A routine stopped from inside itself runs on to its next wait and is destroyed there.
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  std::size_t RunningRoutineCount() const;

  // The tick phases a component takes part in. The engine visits a component in FixedUpdate, Update or
  // LateUpdate only when it takes that tick: a class takes the ticks it overrides (found when the
  // component is created by AddComponent), and may narrow them with SetTicks. Start still runs before
  // the first tick it would have had.
  enum Tick : std::uint8_t { kFixedUpdateTick = 1, kUpdateTick = 2, kLateUpdateTick = 4 };
  static constexpr std::uint8_t kAllTicks = kFixedUpdateTick | kUpdateTick | kLateUpdateTick;
  std::uint8_t Ticks() const { return ticks_; }
  // The ticks class T overrides; a hook it cannot name (private, overloaded) counts as overridden.
  template <class T>
  static constexpr std::uint8_t OverriddenTicks();

  // Lifecycle. Every hook is optional.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 protected:
  Component() = default;
  // Takes only `ticks` from now on, e.g. a script carrier takes the ticks its script defines. May be
  // called at any time; a phase in progress sees the change for the components it has not reached yet.
  void SetTicks(std::uint8_t ticks);
  // The batch the class's instances are updated in once started (engine/update_batch.h), or nullptr for
  // one call each through the Update list. Fixed for the class: asked whenever the ticks are synced.
  virtual const UpdateBatch* Batch() const { return nullptr; }

 private:
  friend class GameObject;
  friend class Engine;
  friend class UpdateRun;
  struct RunningRoutine {
    RoutineId id;
    Routine::handle_type frame;       // outermost frame; empty once the routine ended or was stopped
    unsigned long long lastStep = 0;  // engine frame of the last step, so a routine steps once a frame
    bool running = false;             // inside resume(): its frame must not be destroyed now
  };
  friend void Destroy(Object* object);
  // Brings ticking_ up to date; called wherever one of the states it caches changes.
  void RefreshTicking();
  void Wake();   // Awake (once) and OnEnable, for an object that became active in the hierarchy
  void Sleep();  // OnDisable and routine stop, for an object that left the hierarchy's active part
  void StepRoutine(std::size_t index);
  void PollRoutine(std::size_t index, double now);  // resumes the routine when its wait is over
  void CompactRoutines();

  // The flags the frame's phases read come first, next to the object's own, so that a visit to a
  // component that ticks touches as little memory as it can.
  // Cached for the phases, which would otherwise read the object too: OnEnable ran and OnDisable has
  // not yet, enabled, on an object active in the hierarchy, neither marked for destruction.
  bool ticking_ = false;
  bool started_ = false;
  std::uint8_t ticks_ = kAllTicks;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  GameObject* owner_ = nullptr;
  std::uint64_t engineOrder_ = 0;  // place in the engine's tick lists (attach order); 0 while unattached
  std::vector<RunningRoutine> routines_;
};

template <class T>
constexpr std::uint8_t Component::OverriddenTicks() {
  using Hook = void (Component::*)();
  std::uint8_t ticks = kAllTicks;
  // &T::Update names Component's own hook exactly when no class between T and Component overrides it.
  if constexpr (requires { &T::FixedUpdate; }) {
    if constexpr (std::is_same_v<decltype(&T::FixedUpdate), Hook>)
      ticks = static_cast<std::uint8_t>(ticks & ~kFixedUpdateTick);
  }
  if constexpr (requires { &T::Update; }) {
    if constexpr (std::is_same_v<decltype(&T::Update), Hook>)
      ticks = static_cast<std::uint8_t>(ticks & ~kUpdateTick);
  }
  if constexpr (requires { &T::LateUpdate; }) {
    if constexpr (std::is_same_v<decltype(&T::LateUpdate), Hook>)
      ticks = static_cast<std::uint8_t>(ticks & ~kLateUpdateTick);
  }
  return ticks;
}

}  // namespace engine
