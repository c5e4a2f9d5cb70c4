#include "engine/game_object.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace engine {

namespace {

// Splits "a/b/c" at its first '/': returns "a" and leaves "b/c" in `rest` (empty at the last segment).
std::string_view FirstSegment(std::string_view path, std::string_view& rest) {
  auto slash = path.find('/');
  if (slash == std::string_view::npos) {
    rest = {};
    return path;
  }
  rest = path.substr(slash + 1);
  return path.substr(0, slash);
}

GameObject* FindActiveByName(GameObject* object, std::string_view name) {
  if (!object->ActiveInHierarchy() || object->IsDestroying()) return nullptr;
  if (object->Name() == name) return object;
  for (std::size_t i = 0; i < object->ChildCount(); ++i)
    if (auto* found = FindActiveByName(object->Child(i), name)) return found;
  return nullptr;
}

}  // namespace

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
  // Children first, then components from the last added; no lifecycle calls run here any more.
  while (!children_.empty())
    children_.pop_back();
  while (!components_.empty())
    components_.pop_back();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  std::unique_ptr<GameObject> object(new GameObject(std::move(name)));
  GameObject* raw = object.get();
  raw->parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(object));
    if (parent->IsDestroying()) raw->destroying_ = true;  // goes with its parent at the end of the frame
  } else {
    Engine::Current().AddRoot(std::move(object));
  }
  raw->activeInHierarchy_ = raw->ComputeActive();
  return raw;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  if (!Engine::HasCurrent() || nameOrPath.empty()) return nullptr;
  const auto& roots = Engine::Current().roots_;
  if (nameOrPath.find('/') == std::string_view::npos) {
    for (const auto& root : roots)
      if (auto* found = FindActiveByName(root.get(), nameOrPath)) return found;
    return nullptr;
  }
  if (nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
  std::string_view rest;
  std::string_view first = FirstSegment(nameOrPath, rest);
  for (const auto& root : roots) {
    if (root->Name() != first || root->IsDestroying()) continue;
    GameObject* found = rest.empty() ? root.get() : root->FindChild(rest);
    if (found && found->ActiveInHierarchy() && !found->IsDestroying()) return found;
  }
  return nullptr;
}

std::string GameObject::Path() const {
  if (!parent_) return name_;
  return parent_->Path() + "/" + name_;
}

bool GameObject::ComputeActive() const {
  return activeSelf_ && !suspended_ && (parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshActive(std::vector<Handle>& changed) {
  bool now = ComputeActive();
  if (now == activeInHierarchy_) return;  // then no descendant changes either
  activeInHierarchy_ = now;
  RefreshTicking();
  changed.push_back(GetHandle());
  for (const auto& child : children_)
    child->RefreshActive(changed);
}

void GameObject::ApplyActivation(const std::vector<Handle>& changed) {
  // Every flag is already up to date, so a component's Awake sees the whole new state. The calls may
  // change the tree again; each step re-reads what it works on.
  for (Handle handle : changed) {
    auto* object = static_cast<GameObject*>(Object::Resolve(handle));
    if (!object) continue;
    bool active = object->activeInHierarchy_;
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

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  std::vector<Handle> changed;
  RefreshActive(changed);
  ApplyActivation(changed);
}

void GameObject::Suspend() {
  if (suspended_) return;
  suspended_ = true;
  std::vector<Handle> changed;
  RefreshActive(changed);
  ApplyActivation(changed);
}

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
  for (GameObject* p = parent; p; p = p->parent_) {
    if (p == this) {
      log::Error("Cannot move '{}' under its own descendant '{}'", Path(), parent->Path());
      return;
    }
  }
  std::unique_ptr<GameObject> self;
  if (parent_) {
    auto& siblings = parent_->children_;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    self = std::move(*it);
    siblings.erase(it);
  } else {
    self = Engine::Current().TakeRoot(this);
  }
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(self));
    if (parent->IsDestroying()) MarkDestroying();
  } else {
    Engine::Current().AddRoot(std::move(self));
  }
  std::vector<Handle> changed;
  RefreshActive(changed);
  ApplyActivation(changed);
}

void GameObject::RefreshTicking() {
  for (const auto& c : components_)
    c->RefreshTicking();
}

GameObject* GameObject::Child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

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
  return current == this ? nullptr : const_cast<GameObject*>(current);
}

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
    log::Error("Cannot add component '{}' to '{}': unknown component type", typeName, Path());
    return nullptr;
  }
  std::unique_ptr<Component> component = type->create();
  Component* raw = component.get();
  raw->ticks_ &= type->ticks;
  Attach(std::move(component));
  return raw;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
  const ComponentRegistry& registry = ComponentRegistry::Instance();
  for (const auto& c : components_) {
    if (c->IsDestroying()) continue;
    if (c->TypeName() == typeName || registry.IsA(c->TypeName(), typeName)) return c.get();
  }
  return nullptr;
}

void GameObject::MarkDestroying() {
  destroying_ = true;
  RefreshTicking();
  for (const auto& child : children_)
    child->MarkDestroying();
}

}  // namespace engine
