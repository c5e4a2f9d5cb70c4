#pragma once
// A component that writes every lifecycle call it receives into a shared journal, and lets a test hook
// extra behaviour onto any call.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"

namespace enginetest {

struct Journal {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class Probe : public engine::Component {
  ENGINE_COMPONENT(Probe)

 public:
  Probe(Journal& journal, std::string tag, bool recordTicks = true)
      : journal_(journal), tag_(std::move(tag)), recordTicks_(recordTicks) {}

  // Called after the journal line of each lifecycle call, with the call's name.
  std::function<void(Probe&, std::string_view)> react;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Tick("FixedUpdate"); }
  void Update() override { Tick("Update"); }
  void LateUpdate() override { Tick("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

  const std::string& Tag() const { return tag_; }

 private:
  void Note(std::string_view hook) {
    journal_.Add(tag_ + "." + std::string(hook));
    if (react) react(*this, hook);
  }
  void Tick(std::string_view hook) {
    if (recordTicks_) journal_.Add(tag_ + "." + std::string(hook));
    if (react) react(*this, hook);
  }

  Journal& journal_;
  std::string tag_;
  bool recordTicks_;
};

}  // namespace enginetest
