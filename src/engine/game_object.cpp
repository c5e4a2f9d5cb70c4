/*
 * Keeps the tree of game objects: ownership, lookup by name or path, active state and attached
 * components. A parent owns its children through a ChildList, while an object without a parent is
 * handed to the Engine. Whether an object is active is cached, worked out from its own flags and
 * its parent's cached value, so a parent has to be brought up to date before its children. Changes
 * of activity therefore run in two passes: RefreshActive updates flags and collects handles, then
 * ApplyActivation wakes or puts to sleep the components of those objects.
 */
#include "engine/game_object.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/run_faults.h"

namespace engine {

namespace {

// An inactive or dying object hides its whole subtree from the search, so a match below it is not
// reported.
GameObject* FindActiveByName(GameObject& root, std::string_view name) {
  GameObject* found = nullptr;
  WalkHierarchy(root, [&](GameObject& object) {
    if (!object.ActiveInHierarchy() || object.IsDestroying()) return WalkStep::SkipChildren;
    if (object.Name() != name) return WalkStep::Descend;
    found = &object;
    return WalkStep::Stop;
  });
  return found;
}

}  // namespace

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

// "a/b/c" gives "a" with "b/c" in `rest`; "a" and "a/" both leave `rest` empty. Both results are
// views into `path`, so its text must outlive them.
std::string_view GameObject::FirstSegment(std::string_view path, std::string_view& rest) {
  auto slash = path.find('/');
  if (slash == std::string_view::npos) {
    rest = {};
    return path;
  }
  rest = path.substr(slash + 1);
  return path.substr(0, slash);
}

GameObject::~GameObject() {
  // Every descendant before its parent (the last child first, each after its own subtree), then the
  // components from the last added; no lifecycle calls run here any more. The subtree is laid out flat
  // first, so that a chain of any depth is deleted without recursion: in reverse hierarchy order each
  // object comes after its whole subtree, and its own list is empty by then.
  if (!children_.Empty()) {
    ChildList::Entries flat;
    ChildList::Entries pending = children_.TakeAll();
    // `pending` is a stack popped from the back, so siblings go in last first. With children A
    // (holding A1) and B, `flat` becomes A, A1, B and is deleted as B, A1, A.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
      flat.push_back(std::move(pending.back()));
      pending.pop_back();
      ChildList::Entries children = flat.back()->children_.TakeAll();
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        pending.push_back(std::move(*it));
    }
    while (!flat.empty())
      flat.pop_back();
  }
  while (!components_.empty())
    components_.pop_back();
}

// Popping from the back fixes the order of deletion, which a vector's own destructor does not
// promise.
ChildList::~ChildList() {
  while (!entries_.empty())
    entries_.pop_back();
}

void ChildList::Append(std::unique_ptr<GameObject> object) {
  // With 4 slots the squeeze starts at the third hole (3 > 2). It must come before the index is
  // taken, because it renumbers the entries.
  if (holes_ > entries_.size() / 2) Squeeze();  // a list only ever appended to stays mostly entries
  object->siblingIndex_ = entries_.size();
  entries_.push_back(std::move(object));
}

// Finds the slot through the stored index instead of a search, and the pointer comparison turns
// down an object that is not in this list. The emptied slot stays as a null hole, so the siblings'
// indices remain valid.
std::unique_ptr<GameObject> ChildList::Take(GameObject* object) {
  std::size_t index = object->siblingIndex_;
  if (index >= entries_.size() || entries_[index].get() != object) return nullptr;
  ++holes_;
  return std::move(entries_[index]);
}

ChildList::Entries ChildList::TakeAll() {
  // The GameObject destructor dereferences the returned entries without a null check, so the holes
  // must be gone first.
  Compact();
  Entries all = std::move(entries_);
  entries_.clear();
  return all;
}

// Closes the holes in one pass and keeps the order: [A, null, C] becomes [A, C], with C's index
// going from 2 to 1. Take depends on those indices matching the slots.
void ChildList::Squeeze() const {
  squeezed_ += entries_.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i]) continue;
    if (kept != i) entries_[kept] = std::move(entries_[i]);
    entries_[kept]->siblingIndex_ = kept;
    ++kept;
  }
  entries_.resize(kept);
  holes_ = 0;
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  std::unique_ptr<GameObject> object(new GameObject(std::move(name)));
  GameObject* raw = object.get();
  raw->parent_ = parent;
  if (parent) {
    parent->children_.Append(std::move(object));
    if (parent->IsDestroying()) raw->SetDestroying();  // goes with its parent at the end of the frame
  } else {
    Engine::Current().AddRoot(std::move(object));
  }
  // Set directly, without ApplyActivation, since a new object has no components to wake yet.
  raw->activeInHierarchy_ = raw->ComputeActive();
  return raw;
}

// "Lamp" is searched at any depth, but "/Lamp" matches only a root, because any slash selects the
// path branch.
GameObject* GameObject::Find(std::string_view nameOrPath) {
  if (!Engine::HasCurrent() || nameOrPath.empty()) return nullptr;
  const auto& roots = Engine::Current().roots_;
  if (nameOrPath.find('/') == std::string_view::npos) {
    for (const auto& root : roots)
      if (auto* found = FindActiveByName(*root, nameOrPath)) return found;
    return nullptr;
  }
  if (nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
  std::string_view rest;
  std::string_view first = FirstSegment(nameOrPath, rest);
  for (const auto& root : roots) {
    if (root->Name() != first || root->IsDestroying()) continue;
    GameObject* found = rest.empty() ? root.get() : root->FindChild(rest);
    // FindChild ignores activity, so the result is tested here; a failed test moves on to the next
    // root of the same name.
    if (found && found->ActiveInHierarchy() && !found->IsDestroying()) return found;
  }
  return nullptr;
}

std::string GameObject::Path() const {
  // Joined from the root down in one buffer: linear in the path's length at any depth.
  std::vector<const std::string*> names;
  std::size_t length = 0;
  for (const GameObject* o = this; o; o = o->parent_) {
    names.push_back(&o->name_);
    length += o->name_.size() + 1;
  }
  std::string path;
  path.reserve(length);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (it != names.rbegin()) path += '/';
    path += **it;
  }
  return path;
}

bool GameObject::ComputeActive() const {
  return activeSelf_ && !suspended_ && (parent_ ? parent_->activeInHierarchy_ : true);
}

// Runs no component code and appends to `changed`, so several subtrees can share one list. Handles
// are kept, not pointers, because an object may be gone by the time its turn comes.
void GameObject::RefreshActive(std::vector<Handle>& changed) {
  WalkHierarchy(*this, [&changed](GameObject& object) {
    bool now = object.ComputeActive();  // the parent's flag is already up to date
    if (now == object.activeInHierarchy_) return WalkStep::SkipChildren;  // no descendant changes either
    object.activeInHierarchy_ = now;
    object.RefreshTicking();
    changed.push_back(object.GetHandle());
    return WalkStep::Descend;
  });
}

void GameObject::ApplyActivation(const std::vector<Handle>& changed) {
  // Every flag is already up to date, so a component's Awake sees the whole new state. The calls may
  // change the tree again; each step re-reads what it works on.
  for (Handle handle : changed) {
    auto* object = static_cast<GameObject*>(Object::Resolve(handle));
    if (!object) continue;
    bool active = object->activeInHierarchy_;
    // Index and size are read anew on each turn: a Wake that adds a component may reallocate the
    // vector, which would break an iterator.
    for (std::size_t i = 0; i < object->components_.size(); ++i) {
      Component* component = object->components_[i].get();
      if (active) {
        component->Wake();
      } else {
        component->Sleep();
      }
    }
  }
}

// Under an inactive parent only activeSelf_ changes: RefreshActive finds the same result and no
// component is called.
void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  std::vector<Handle> changed;
  RefreshActive(changed);
  ApplyActivation(changed);
}

// A flag apart from activeSelf_, so the object's own setting survives the suspension and counts
// again after Resume.
void GameObject::Suspend() {
  if (suspended_) return;
  suspended_ = true;
  std::vector<Handle> changed;
  RefreshActive(changed);
  ApplyActivation(changed);
}

// The flags of all the roots are refreshed before any component wakes, so one waking under the
// first root already sees the others resumed.
void GameObject::Resume(const std::vector<GameObject*>& roots) {
  std::vector<Handle> changed;
  for (GameObject* root : roots) {
    if (!root) continue;
    root->suspended_ = false;
    root->RefreshActive(changed);
  }
  ApplyActivation(changed);
}

void GameObject::SetParent(GameObject* parent) {
  if (parent == parent_) return;
  // The walk starts at the new parent itself, so making an object its own parent is refused too. A
  // cycle would leave this loop and Path without an end.
  for (GameObject* p = parent; p; p = p->parent_) {
    if (p == this) {
      log::Error("Cannot move '{}' under its own descendant '{}'", Path(), parent->Path());
      return;
    }
  }
  // The old parent_ decides which list gives up ownership, so this has to happen before parent_ is
  // overwritten.
  std::unique_ptr<GameObject> self =
      parent_ ? parent_->children_.Take(this) : Engine::Current().TakeRoot(this);
  parent_ = parent;
  if (parent) {
    parent->children_.Append(std::move(self));
    if (parent->IsDestroying()) MarkDestroying();
  } else {
    Engine::Current().AddRoot(std::move(self));
  }
  std::vector<Handle> changed;
  // A move between two active parents changes no flag here, so the components are neither put to
  // sleep nor woken.
  RefreshActive(changed);
  ApplyActivation(changed);
}

void GameObject::RefreshTicking() {
  for (const auto& c : components_)
    c->RefreshTicking();
}

// Takes the first child of a matching name at each level and never backtracks: with two children
// "Arm", "Arm/Hand" fails if only the second has a "Hand". Inactive and dying children match as
// well.
GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* current = this;
  while (!path.empty()) {
    std::string_view rest;
    std::string_view name = FirstSegment(path, rest);
    const GameObject* next = nullptr;
    for (const auto& child : current->children_) {
      if (child->name_ == name) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = rest;
  }
  // An empty path never leaves this object and counts as not found.
  return current == this ? nullptr : const_cast<GameObject*>(current);
}

// The owner is set and the component is listed and registered before Wake, so code run there can
// already rely on them. On an inactive object the Wake is left to a later ApplyActivation.
void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->owner_ = this;
  components_.push_back(std::move(component));
  Engine::Current().Register(raw);
  if (activeInHierarchy_) raw->Wake();
}

Component* GameObject::AddComponent(std::string_view typeName) {
  const ComponentType* type = ComponentRegistry::Instance().Find(typeName);
  if (!type || !type->create) {
    ReportFault(FaultKind::UnknownType, LogLevel::Error,
                "Cannot add component '{}' to '{}': unknown component type", typeName, Path());
    return nullptr;
  }
  std::unique_ptr<Component> component = type->create();
  Component* raw = component.get();
  // The mask can only clear ticks, not add them, and is applied before Attach registers and
  // perhaps wakes the component.
  raw->ticks_ &= type->ticks;
  Attach(std::move(component));
  return raw;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
  const ComponentRegistry& registry = ComponentRegistry::Instance();
  for (const auto& c : components_) {
    if (c->IsDestroying()) continue;
    // The name test comes first, so an exact match needs no registry lookup; IsA then lets a
    // request for a base type find a derived component.
    if (c->TypeName() == typeName || registry.IsA(c->TypeName(), typeName)) return c.get();
  }
  return nullptr;
}

// Deletes nothing. The flag is set before RefreshTicking so that the refresh takes place with the
// object already marked.
void GameObject::MarkDestroying() {
  WalkHierarchy(*this, [](GameObject& object) {
    object.SetDestroying();
    object.RefreshTicking();
    return WalkStep::Descend;
  });
}

}  // namespace engine
