// Tick phases a component takes part in: found from the hooks its class overrides, narrowed or widened
// with SetTicks, and never moving a Start or a tick away from where the full walk of every component
// would have run it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/registry_builder.h"
#include "tests/engine/probe.h"

namespace enginetest {
namespace {

using engine::Component;
using engine::Engine;
using engine::GameObject;
using testing::ElementsAre;

constexpr double kOneFixedStep = Engine::kFixedStep;
constexpr double kNoFixedStep = Engine::kFixedStep / 4;

// Overrides no tick: it only writes its Start.
class Quiet : public Component {
  ENGINE_COMPONENT(Quiet)

 public:
  explicit Quiet(Journal* journal = nullptr) : journal_(journal) {}
  void Start() override {
    if (journal_) journal_->Add("quiet.Start");
  }

 private:
  Journal* journal_;
};

class OnlyLate : public Component {
  ENGINE_COMPONENT(OnlyLate)

 public:
  void LateUpdate() override {}
};

class LateAndUpdate : public OnlyLate {
  ENGINE_COMPONENT(LateAndUpdate)

 public:
  void Update() override {}
};

class HiddenUpdate : public Component {
  ENGINE_COMPONENT(HiddenUpdate)

 private:
  void Update() override {}
};

// A probe whose ticks a test may change from outside.
class Switch : public Probe {
  ENGINE_COMPONENT(Switch)

 public:
  using Probe::Probe;
  using Probe::SetTicks;
};

TEST(TicksTest, AClassTakesTheTicksItOverrides) {
  EXPECT_EQ(Component::OverriddenTicks<Quiet>(), 0);
  EXPECT_EQ(Component::OverriddenTicks<OnlyLate>(), Component::kLateUpdateTick);
  EXPECT_EQ(Component::OverriddenTicks<LateAndUpdate>(), Component::kLateUpdateTick | Component::kUpdateTick);
  EXPECT_EQ(Component::OverriddenTicks<Probe>(), Component::kAllTicks);
  // A hook it cannot name counts as overridden.
  EXPECT_EQ(Component::OverriddenTicks<HiddenUpdate>(), Component::kUpdateTick);

  Engine engine;
  GameObject* object = GameObject::Create("o");
  EXPECT_EQ(object->AddComponent<OnlyLate>()->Ticks(), Component::kLateUpdateTick);
  engine::ComponentRegistry::Instance().Register<OnlyLate>();
  EXPECT_EQ(object->AddComponent("OnlyLate")->Ticks(), Component::kLateUpdateTick);
}

// A component that takes no tick still starts where a component that ticks would: in the fixed step or
// the Update phase of the frame it was added in, at its place in the order.
TEST(TicksTest, StartOfAComponentWithoutTicksKeepsItsPlace) {
  struct Case {
    double delta;
    std::vector<std::string> journal;
  };
  const Case cases[] = {
      {kOneFixedStep,
       {"a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate", "quiet.Start", "c.Start", "c.FixedUpdate",
        "a.Update", "b.Update", "c.Update"}},
      {kNoFixedStep, {"a.Start", "b.Start", "a.Update", "b.Update", "quiet.Start", "c.Start", "c.Update"}},
  };
  for (const Case& c : cases) {
    Journal journal;
    Engine engine;
    GameObject* object = GameObject::Create("o");
    Probe* a = object->AddComponent<Probe>(journal, "a");
    object->AddComponent<Probe>(journal, "b");
    // Added after the frame's Starts were taken: they start at their first tick.
    a->react = [&](Probe&, std::string_view hook) {
      if (hook != "Start") return;
      object->AddComponent<Quiet>(&journal);
      object->AddComponent<Probe>(journal, "c");
    };
    journal.Take();
    engine.Step(c.delta);
    std::vector<std::string> lines = journal.Take();
    std::erase_if(lines, [](const std::string& l) {
      return l.ends_with(".Awake") || l.ends_with(".OnEnable") || l.ends_with(".LateUpdate");
    });
    EXPECT_EQ(lines, c.journal) << "delta " << c.delta;
  }
}

TEST(TicksTest, TicksTakenDuringAPhaseCountFromTheComponentsNotYetReached) {
  Journal journal;
  Engine engine;
  GameObject* object = GameObject::Create("o");
  Probe* a = object->AddComponent<Probe>(journal, "a");
  Switch* early = object->AddComponent<Switch>(journal, "early");
  Probe* b = object->AddComponent<Probe>(journal, "b");
  Switch* late = object->AddComponent<Switch>(journal, "late");
  engine.Step(kOneFixedStep);
  early->SetTicks(0);
  late->SetTicks(0);
  journal.Take();
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), ElementsAre("a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update",
                                          "a.LateUpdate", "b.LateUpdate"));

  // In b's Update both take Update and LateUpdate again: the Update phase has passed `early` but not
  // `late`, the LateUpdate phase has not begun. Order stays the order of attachment.
  b->react = [&](Probe&, std::string_view hook) {
    if (hook != "Update") return;
    early->SetTicks(Component::kUpdateTick | Component::kLateUpdateTick);
    late->SetTicks(Component::kUpdateTick | Component::kLateUpdateTick);
  };
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(),
              ElementsAre("a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update", "late.Update",
                          "a.LateUpdate", "early.LateUpdate", "b.LateUpdate", "late.LateUpdate"));
  b->react = nullptr;
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), ElementsAre("a.FixedUpdate", "b.FixedUpdate", "a.Update", "early.Update",
                                          "b.Update", "late.Update", "a.LateUpdate", "early.LateUpdate",
                                          "b.LateUpdate", "late.LateUpdate"));
  // A tick dropped during its phase is skipped by the components not yet reached.
  a->react = [&](Probe&, std::string_view hook) {
    if (hook == "Update") late->SetTicks(Component::kLateUpdateTick);
  };
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(),
              ElementsAre("a.FixedUpdate", "b.FixedUpdate", "a.Update", "early.Update", "b.Update",
                          "a.LateUpdate", "early.LateUpdate", "b.LateUpdate", "late.LateUpdate"));
}

// A visit that lists so many new components that the phase's list must move to a larger array: the walk
// goes on from its place in the moved array, and the new ones wait for the next frame.
TEST(TicksTest, AVisitThatOutgrowsTheListKeepsTheWalkInPlace) {
  constexpr int kAdded = 200;
  Journal journal;
  Engine engine;
  GameObject* object = GameObject::Create("o");
  Probe* a = object->AddComponent<Probe>(journal, "a");
  object->AddComponent<Probe>(journal, "b");
  engine.Step(kNoFixedStep);
  GameObject* crowd = GameObject::Create("crowd");
  bool added = false;
  a->react = [&](Probe&, std::string_view hook) {
    if (hook != "Update" || added) return;
    added = true;
    for (int i = 0; i < kAdded; ++i)
      crowd->AddComponent<Quiet>(&journal);
  };
  journal.Take();
  engine.Step(kNoFixedStep);
  EXPECT_THAT(journal.Take(), ElementsAre("a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"));
  engine.Step(kNoFixedStep);
  std::vector<std::string> expected(kAdded, "quiet.Start");
  expected.insert(expected.end(), {"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"});
  EXPECT_EQ(journal.Take(), expected);
}

// The cached "ticks this frame" state follows every way a component can stop or start ticking.
TEST(TicksTest, EveryChangeOfStateStartsOrStopsTheTicks) {
  Journal journal;
  Engine engine;
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", parent);
  Probe* probe = child->AddComponent<Probe>(journal, "p");
  auto ticksOfAFrame = [&] {
    journal.Take();
    engine.Step(kNoFixedStep);
    std::vector<std::string> lines = journal.Take();
    return std::count(lines.begin(), lines.end(), "p.Update");
  };
  EXPECT_EQ(ticksOfAFrame(), 1);
  probe->SetEnabled(false);
  EXPECT_EQ(ticksOfAFrame(), 0);
  probe->SetEnabled(true);
  EXPECT_EQ(ticksOfAFrame(), 1);
  parent->SetActive(false);
  EXPECT_EQ(ticksOfAFrame(), 0);
  child->SetParent(nullptr);  // out from under the inactive parent
  EXPECT_EQ(ticksOfAFrame(), 1);
  child->SetParent(parent);
  EXPECT_EQ(ticksOfAFrame(), 0);
  parent->SetActive(true);
  EXPECT_EQ(ticksOfAFrame(), 1);
  parent->Suspend();
  EXPECT_EQ(ticksOfAFrame(), 0);
  GameObject::Resume({parent});
  EXPECT_EQ(ticksOfAFrame(), 1);

  // Marked for destruction before the Update phase: no tick from the mark on, whether the component or
  // its object's tree is marked.
  for (bool wholeTree : {false, true}) {
    Probe* marked = child->AddComponent<Probe>(journal, "marked");
    Probe* marker = GameObject::Create("marker")->AddComponent<Probe>(journal, "marker");
    marker->react = [&, wholeTree](Probe&, std::string_view hook) {
      if (hook != "Start") return;
      if (wholeTree) {
        engine::Destroy(parent);
      } else {
        engine::Destroy(marked);
      }
    };
    journal.Take();
    engine.Step(kNoFixedStep);
    std::vector<std::string> lines = journal.Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "marked.Update"), 0) << wholeTree;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "marked.OnDestroy"), 1) << wholeTree;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "p.Update"), wholeTree ? 0 : 1);
    engine::Destroy(marker->GetGameObject());
  }
}

}  // namespace
}  // namespace enginetest
