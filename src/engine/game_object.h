#pragma once
// Scene objects: a name, an active flag, a transform, an ordered list of components and children.
// The engine owns every object (roots through the scene, children through their parent); other code keeps
// Ref<GameObject> handles. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/child_list.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace engine {

class GameObject final : public Object {
 public:
  // A new active object: a root of the current engine's scene, or the last child of `parent`.
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  // The first active object whose name is `name`, or whose path from a root is `name` ("a/b/c").
  static GameObject* Find(std::string_view nameOrPath);

  ~GameObject() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::string Path() const;  // names from the root, joined by '/'

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  // Activating wakes components that never woke (Awake, OnEnable) and enables the rest; deactivating runs
  // OnDisable and stops the routines of every component in the subtree that becomes inactive.
  void SetActive(bool active);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  GameObject* Parent() const { return parent_; }
  // Moves this object (keeping its local transform) under `parent`, or to the scene's roots for nullptr.
  void SetParent(GameObject* parent);
  std::size_t ChildCount() const { return children_.Size(); }
  GameObject* Child(std::size_t index) const { return children_.At(index); }
  // A descendant by relative path ("a/b"), or nullptr. Finds inactive objects too.
  GameObject* FindChild(std::string_view path) const;
  // Splits an object path "a/b/c" at its first '/': returns "a" and leaves "b/c" in `rest` (empty at the
  // last segment). Find, FindChild and the scene files' references walk paths with it.
  static std::string_view FirstSegment(std::string_view path, std::string_view& rest);

  // Creates T (constructed from args), appends it and, when the object is active in the hierarchy, runs
  // Awake and OnEnable before returning.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    static_cast<Component*>(raw)->ticks_ &= Component::OverriddenTicks<T>();
    Attach(std::move(component));
    return raw;
  }
  // Creates a component by registry type name; nullptr (with an error log) for an unknown name.
  Component* AddComponent(std::string_view typeName);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) found.push_back(t);
    return found;
  }
  // This object's and its descendants' components of type T, in hierarchy order (depth first).
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  // By registry type name, or by the name of any base class the registry knows.
  Component* GetComponent(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // For builders of whole trees (scene files, templates, copies): a suspended object and its subtree stay
  // asleep (no Awake or OnEnable) while components and children are added. Resume lifts the suspension
  // of several roots at once and then wakes what is active, root by root in hierarchy order.
  void Suspend();
  static void Resume(const std::vector<GameObject*>& roots);

 private:
  explicit GameObject(std::string name);
  void Attach(std::unique_ptr<Component> component);
  bool ComputeActive() const;
  // Brings the cached active-in-hierarchy flags of this subtree up to date, listing (in hierarchy order)
  // the objects whose flag changed; then the lifecycle calls run for those.
  void RefreshActive(std::vector<Handle>& changed);
  static void ApplyActivation(const std::vector<Handle>& changed);
  void MarkDestroying();
  void RefreshTicking();  // of every component, after a change of the flags they cache

  friend class Engine;
  friend class ChildList;
  friend class Component;
  friend void Destroy(Object* object);
  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // cached: this and every parent active, none suspended
  bool suspended_ = false;
  Transform transform_{*this};
  GameObject* parent_ = nullptr;
  std::size_t siblingIndex_ = 0;  // place in the parent's (or the roots') ChildList, holes included
  std::vector<std::unique_ptr<Component>> components_;
  ChildList children_;
};

// What a hierarchy walk does after visiting an object.
enum class WalkStep { Descend, SkipChildren, Stop };

// Visits `root` and its descendants in hierarchy order (an object before its children, children in
// order) with an explicit stack, so a chain of any depth is walked in constant stack space. `visit`
// returns what to do next; it must not add, move or take out objects of the tree being walked.
template <class G, class Visit>
requires std::is_same_v<std::remove_const_t<G>, GameObject>
void WalkHierarchy(G& root, Visit&& visit) {
  std::vector<G*> pending{&root};
  while (!pending.empty()) {
    G* object = pending.back();
    pending.pop_back();
    WalkStep step = visit(*object);
    if (step == WalkStep::Stop) return;
    if (step == WalkStep::SkipChildren) continue;
    for (std::size_t i = object->ChildCount(); i-- > 0;)
      pending.push_back(object->Child(i));
  }
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> found;
  WalkHierarchy(*this, [&](const GameObject& object) {
    if (!includeInactive && !object.ActiveInHierarchy()) return WalkStep::SkipChildren;
    for (const auto& c : object.components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) found.push_back(t);
    return WalkStep::Descend;
  });
  return found;
}

template <class T>
T* Component::GetComponent() const {
  return owner_ ? owner_->GetComponent<T>() : nullptr;
}

// Copies `original` with its whole subtree (components with their field values; references to objects
// inside the copied tree point into the copy) under `parent` (a scene root for nullptr). The tree is built
// first; then Awake and OnEnable run in hierarchy order for what is active.
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);

}  // namespace engine
