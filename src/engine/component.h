#pragma once
// The base of every behaviour attached to a GameObject, with the engine's lifecycle calls.
//
// Order (see docs/engine.md): adding a component to an object that is active in the hierarchy runs Awake
// and then OnEnable at once; on an inactive object they run when it first becomes active in the hierarchy.
// Start runs before the component's first Update. Each frame: posted main-thread actions, fixed steps,
// Update, routines, LateUpdate, then deferred destruction (OnDisable if enabled, then OnDestroy).
// An exception escaping one lifecycle call is logged at error level and ends only that call.

#include <string_view>

#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class GameObject;
class Transform;

// Gives a component class its registry type name: put ENGINE_COMPONENT(Name) in the class body.
#define ENGINE_COMPONENT(TypeName_)                                    \
 public:                                                               \
  static constexpr std::string_view kTypeName = #TypeName_;            \
  std::string_view TypeName() const override { return kTypeName; }    \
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

  // Runs the routine at once up to its first wait, then once per frame after Update.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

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

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
};

}  // namespace engine
