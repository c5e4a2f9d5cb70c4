// Order of the lifecycle calls: waking, starting, the frame phases, deactivation and destruction.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/engine.h"
#include "engine/log.h"
#include "tests/engine/probe.h"

namespace enginetest {
namespace {

using engine::Engine;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Ref;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr double kOneFixedStep = Engine::kFixedStep;  // frames of exactly one fixed step keep journals short

// Tests build objects, drive frames with Step and compare the lines that the probes wrote to the
// journal as "tag.Hook". Take hands over the lines so far and empties the journal, so an
// expectation covers only what happened since the previous Take.
class LifecycleTest : public testing::Test {
 protected:
  // Returns the probe so that a test can set its react callback, which receives the probe and the
  // bare hook name, such as "Awake". On an active object Awake and OnEnable have already run by
  // then, so a test that must react to Awake deactivates the object first.
  Probe* AddProbe(GameObject* object, std::string tag) {
    return object->AddComponent<Probe>(journal, std::move(tag));
  }

  // Members are destroyed in reverse order of declaration, so the journal has to stay declared
  // before the engine.
  Journal journal;  // outlives the engine, whose shutdown still writes to it
  Engine engine;
};

// Awake and OnEnable run inside AddComponent, while Start waits for the next Step and runs once:
// the second frame holds ticks only.
TEST_F(LifecycleTest, AddingToActiveObjectWakesAtOnceAndStartsBeforeFirstTick) {
  GameObject* object = GameObject::Create("o");
  AddProbe(object, "a");
  EXPECT_THAT(journal.Take(), ElementsAre("a.Awake", "a.OnEnable"));

  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"));
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), ElementsAre("a.FixedUpdate", "a.Update", "a.LateUpdate"));
}

// Each phase goes over all components before the next phase begins, so b.Start comes before
// a.FixedUpdate and no component ticks next to one that has not started.
TEST_F(LifecycleTest, StartsOfAFrameAllRunBeforeAnyTick) {
  GameObject* object = GameObject::Create("o");
  AddProbe(object, "a");
  AddProbe(object, "b");
  journal.Take();
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), ElementsAre("a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update",
                                          "b.Update", "a.LateUpdate", "b.LateUpdate"));
}

TEST_F(LifecycleTest, InactiveObjectWakesWhenFirstActiveInHierarchy) {
  GameObject* parent = GameObject::Create("parent");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("child", parent);
  AddProbe(child, "child");
  AddProbe(parent, "parent");
  // Neither probe may wake: the parent is inactive itself, and the child is held back by its
  // parent although its own flag is still set.
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), IsEmpty());
  EXPECT_TRUE(child->ActiveSelf());
  EXPECT_FALSE(child->ActiveInHierarchy());

  parent->SetActive(true);
  EXPECT_THAT(journal.Take(),
              ElementsAre("parent.Awake", "parent.OnEnable", "child.Awake", "child.OnEnable"));
  engine.Step(kOneFixedStep);
  // Starts follow the order of waking, parent first. The ticks here put the child first, because
  // its probe was added before the parent's.
  EXPECT_THAT(journal.Take(),
              ElementsAre("parent.Start", "child.Start", "child.FixedUpdate", "parent.FixedUpdate",
                          "child.Update", "parent.Update", "child.LateUpdate", "parent.LateUpdate"));
}

TEST_F(LifecycleTest, ParentAwakeSeesChildrenAlreadyActive) {
  GameObject* parent = GameObject::Create("parent");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("child", parent);
  bool childActiveDuringParentAwake = false;
  // The parent is inactive at this point, so its Awake has not run yet and the callback is in
  // place in time to see it.
  AddProbe(parent, "parent")->react = [&](Probe&, std::string_view hook) {
    if (hook == "Awake") childActiveDuringParentAwake = child->ActiveInHierarchy();
  };
  parent->SetActive(true);
  EXPECT_TRUE(childActiveDuringParentAwake);
}

// Awake and Start happen once in a component's life, whereas OnDisable and OnEnable repeat with
// each change of the active state, for the whole subtree and parent first.
TEST_F(LifecycleTest, DeactivationDisablesSubtreeAndReactivationOnlyEnables) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", parent);
  AddProbe(parent, "parent");
  AddProbe(child, "child");
  engine.Step(kOneFixedStep);
  journal.Take();

  parent->SetActive(false);
  EXPECT_THAT(journal.Take(), ElementsAre("parent.OnDisable", "child.OnDisable"));
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), IsEmpty());

  parent->SetActive(true);
  EXPECT_THAT(journal.Take(), ElementsAre("parent.OnEnable", "child.OnEnable"));
  engine.Step(kOneFixedStep);  // no second Start
  EXPECT_THAT(journal.Take(), ElementsAre("parent.FixedUpdate", "child.FixedUpdate", "parent.Update",
                                          "child.Update", "parent.LateUpdate", "child.LateUpdate"));
}

// Awake depends on the object being active, not on the component's own enabled flag. OnEnable and
// Start need both, so they stay away until SetEnabled(true), and Start then comes with the next
// frame.
TEST_F(LifecycleTest, DisabledComponentAwakesButEnablesOnlyWhenEnabled) {
  GameObject* object = GameObject::Create("o");
  object->SetActive(false);
  Probe* probe = AddProbe(object, "a");
  probe->SetEnabled(false);
  object->SetActive(true);
  EXPECT_THAT(journal.Take(), ElementsAre("a.Awake"));
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), IsEmpty());

  probe->SetEnabled(true);
  EXPECT_THAT(journal.Take(), ElementsAre("a.OnEnable"));
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"));
  probe->SetEnabled(false);
  EXPECT_THAT(journal.Take(), ElementsAre("a.OnDisable"));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  GameObject* object = GameObject::Create("o");
  AddProbe(object, "a")->react = [&](Probe& self, std::string_view hook) {
    // The count limits this to one addition: the first Update finds only "a", the second finds two
    // probes. Without it each Update would add another probe.
    if (hook == "Update" && self.GetGameObject()->GetComponents<Probe>().size() == 1)
      AddProbe(object, "late");
  };
  journal.Take();
  engine.Step(kOneFixedStep);
  // The new probe wakes in the middle of the frame but gets no LateUpdate in it, since a component
  // does not tick before its Start and the starts of this frame are over.
  EXPECT_THAT(journal.Take(), ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "late.Awake",
                                          "late.OnEnable", "a.LateUpdate"));
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), ElementsAre("late.Start", "a.FixedUpdate", "late.FixedUpdate", "a.Update",
                                          "late.Update", "a.LateUpdate", "late.LateUpdate"));
}

// Posted actions run before the starts of the frame, so a component added by one goes through
// Start and all three ticks in the same Step.
TEST_F(LifecycleTest, ComponentAddedByPostedActionTicksThatFrame) {
  GameObject* object = GameObject::Create("o");
  engine.Post([&] { AddProbe(object, "posted"); });
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), ElementsAre("posted.Awake", "posted.OnEnable", "posted.Start",
                                          "posted.FixedUpdate", "posted.Update", "posted.LateUpdate"));
}

TEST_F(LifecycleTest, DestroyDuringUpdateIsDeferredToFrameEnd) {
  GameObject* victim = GameObject::Create("victim");
  GameObject* killer = GameObject::Create("killer");
  AddProbe(victim, "victim");
  // A Ref can still be asked whether its object lives after the object is gone, when the plain
  // pointer could no longer be used.
  Ref<GameObject> victimRef(victim);
  bool aliveRightAfterDestroy = false;
  AddProbe(killer, "killer")->react = [&](Probe&, std::string_view hook) {
    if (hook != "Update") return;
    // Destroy only marks the object here: it stays alive for the rest of the frame, with
    // IsDestroying true, and is removed at the end of it.
    engine::Destroy(victimRef.Get());
    aliveRightAfterDestroy = victimRef.Alive() && victimRef->IsDestroying();
  };
  engine.Step(kOneFixedStep);
  EXPECT_TRUE(aliveRightAfterDestroy);
  EXPECT_FALSE(victimRef.Alive());
  // The victim ticked before the killer's Update; afterwards it only leaves.
  EXPECT_THAT(
      journal.Take(),
      ElementsAre("victim.Awake", "victim.OnEnable", "killer.Awake", "killer.OnEnable", "victim.Start",
                  "killer.Start", "victim.FixedUpdate", "killer.FixedUpdate", "victim.Update",
                  "killer.Update", "killer.LateUpdate", "victim.OnDisable", "victim.OnDestroy"));
  EXPECT_EQ(GameObject::Find("victim"), nullptr);
}

TEST_F(LifecycleTest, DestroyingATreeDisablesAllThenDestroysAllParentFirst) {
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child", root);
  GameObject* grandchild = GameObject::Create("grandchild", child);
  AddProbe(root, "root");
  Probe* childProbe = AddProbe(child, "child");
  AddProbe(grandchild, "grandchild");
  childProbe->SetEnabled(false);  // a disabled component gets OnDestroy but no OnDisable
  journal.Take();
  Ref<GameObject> refs[] = {root, child, grandchild};
  Ref<Probe> probeRef(childProbe);
  // Counted while the whole tree is still alive, to measure what the removal takes away.
  std::size_t liveBefore = engine::Object::LiveCount();

  engine::Destroy(root);
  EXPECT_THAT(journal.Take(), IsEmpty());
  EXPECT_TRUE(grandchild->IsDestroying());
  // A frame of zero length runs no fixed step but still carries out the pending destruction at its
  // end.
  engine.Step(0);
  // Two passes over the tree: first OnDisable for all enabled probes, then OnDestroy for all
  // probes. No OnDestroy therefore runs while a part of the tree is still enabled.
  EXPECT_THAT(journal.Take(), ElementsAre("root.OnDisable", "grandchild.OnDisable", "root.OnDestroy",
                                          "child.OnDestroy", "grandchild.OnDestroy"));
  for (const auto& ref : refs)
    EXPECT_FALSE(ref.Alive());
  EXPECT_FALSE(probeRef.Alive());
  // Objects and components both count as live: three objects and three probes make 6.
  EXPECT_EQ(engine::Object::LiveCount(), liveBefore - 6);
  EXPECT_TRUE(engine.Roots().empty());
}

TEST_F(LifecycleTest, DestroyingOneComponentKeepsTheObject) {
  GameObject* object = GameObject::Create("o");
  Probe* a = AddProbe(object, "a");
  AddProbe(object, "b");
  engine.Step(kOneFixedStep);
  journal.Take();
  // The marked component stops ticking at once, but its OnDisable and OnDestroy wait for the end
  // of the frame, after the ticks of "b".
  engine::Destroy(a);
  engine::Destroy(a);                                    // twice is harmless
  EXPECT_EQ(object->GetComponent<Probe>()->Tag(), "b");  // a marked component is no longer found
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(),
              ElementsAre("b.FixedUpdate", "b.Update", "b.LateUpdate", "a.OnDisable", "a.OnDestroy"));
  EXPECT_EQ(object->Components().size(), 1u);
}

// OnDestroy is the counterpart of Awake: a component that never woke gets neither OnDisable nor
// OnDestroy.
TEST_F(LifecycleTest, ObjectThatNeverWokeIsDestroyedWithoutCalls) {
  GameObject* object = GameObject::Create("o");
  object->SetActive(false);
  AddProbe(object, "a");
  engine::Destroy(object);
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), IsEmpty());
}

TEST_F(LifecycleTest, OnDestroyMayDestroyMoreInTheSameFrame) {
  GameObject* first = GameObject::Create("first");
  GameObject* second = GameObject::Create("second");
  AddProbe(second, "second");
  AddProbe(first, "first")->react = [&](Probe&, std::string_view hook) {
    if (hook == "OnDestroy") engine::Destroy(second);
  };
  engine.Step(kOneFixedStep);
  journal.Take();
  engine::Destroy(first);
  engine.Step(0);
  // "second" is not marked when the frame begins, so it still gets Update and LateUpdate. It is
  // marked during first.OnDestroy, and the removal at the end of the frame goes on until such
  // additions are gone too.
  EXPECT_THAT(journal.Take(), ElementsAre("second.Update", "second.LateUpdate", "first.OnDisable",
                                          "first.OnDestroy", "second.OnDisable", "second.OnDestroy"));
  EXPECT_TRUE(engine.Roots().empty());
}

TEST_F(LifecycleTest, EngineShutdownDestroysEverything) {
  Journal shutdown;
  {
    // Create takes no engine, and the objects land in this newer one rather than in the fixture's:
    // its destructor at the end of the block is what destroys them. No frame runs, so the journal
    // has no Start.
    Engine local;
    GameObject* object = GameObject::Create("o");
    object->AddComponent<Probe>(shutdown, "a");
    GameObject::Create("child", object)->AddComponent<Probe>(shutdown, "child");
  }
  EXPECT_THAT(shutdown.lines,
              ElementsAre("a.Awake", "a.OnEnable", "child.Awake", "child.OnEnable", "a.OnDisable",
                          "child.OnDisable", "a.OnDestroy", "child.OnDestroy"));
}

// Outside a frame the calls have all been made when DestroyAll returns. From inside Update it only
// marks, so "two" finishes that call, gets no LateUpdate and leaves at the end of the frame.
TEST_F(LifecycleTest, DestroyAllIsImmediateOutsideCallbacksAndDeferredInside) {
  AddProbe(GameObject::Create("one"), "one");
  journal.Take();
  engine.DestroyAll();
  EXPECT_THAT(journal.Take(), ElementsAre("one.OnDisable", "one.OnDestroy"));
  EXPECT_TRUE(engine.Roots().empty());

  GameObject* two = GameObject::Create("two");
  AddProbe(two, "two")->react = [&](Probe&, std::string_view hook) {
    if (hook == "Update") engine.DestroyAll();
  };
  engine.Step(kOneFixedStep);
  EXPECT_THAT(journal.Take(), ElementsAre("two.Awake", "two.OnEnable", "two.Start", "two.FixedUpdate",
                                          "two.Update", "two.OnDisable", "two.OnDestroy"));
}

TEST_F(LifecycleTest, ReparentingFollowsTheActiveState) {
  GameObject* hidden = GameObject::Create("hidden");
  hidden->SetActive(false);
  GameObject* object = GameObject::Create("o");
  AddProbe(object, "a");
  journal.Take();
  // Moving under an inactive parent disables the probe within the call, without waiting for a
  // frame. Moving back to the top enables it again and puts the object last among the roots.
  object->SetParent(hidden);
  EXPECT_THAT(journal.Take(), ElementsAre("a.OnDisable"));
  EXPECT_EQ(object->Path(), "hidden/o");
  object->SetParent(nullptr);
  EXPECT_THAT(journal.Take(), ElementsAre("a.OnEnable"));
  EXPECT_EQ(engine.Roots().back(), object);

  LogCapture log;
  hidden->SetParent(object);
  object->SetParent(hidden);  // would close a loop
  // The refused move is logged instead of thrown and changes nothing: "o" stays a root with
  // "hidden" below it.
  EXPECT_EQ(log.Texts(LogLevel::Error),
            std::vector<std::string>{"Cannot move 'o' under its own descendant 'o/hidden'"});
  EXPECT_EQ(object->Parent(), nullptr);
}

// An exception escaping one call is logged with its text and skips only the rest of that call.
TEST_F(LifecycleTest, ThrowingCallsAreLoggedAndTheEngineGoesOn) {
  LogCapture log;
  GameObject* object = GameObject::Create("o");
  // Inactive until the callback is set, so that the throw in Awake is reached when SetActive wakes
  // the object.
  object->SetActive(false);
  AddProbe(object, "bad")->react = [](Probe&, std::string_view hook) {
    if (hook == "Awake" || hook == "Update") throw std::runtime_error(std::string(hook) + " failed");
  };
  AddProbe(object, "good");
  object->SetActive(true);
  engine.Post([] { throw std::runtime_error("posted failed"); });
  bool secondPostRan = false;
  engine.Post([&] { secondPostRan = true; });
  engine.Step(kOneFixedStep);
  engine.Step(kOneFixedStep);
  EXPECT_TRUE(secondPostRan);
  // Awake throws once, the posted action runs once at the start of the first frame, and Update
  // throws in both frames, which shows that a throwing component is not switched off.
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{"Awake failed", "posted failed", "Update failed", "Update failed"}));
  EXPECT_THAT(journal.Take(), testing::Contains("bad.OnEnable"));  // the next call still ran
  EXPECT_EQ(log.Count(LogLevel::Error, "Update failed"), 2u);
}

// An int carries no what() text, so a fixed message is logged in its place. Setting the callback
// after adding the probe is early enough, because Start waits for Step.
TEST_F(LifecycleTest, NonStandardExceptionsAreLoggedToo) {
  LogCapture log;
  AddProbe(GameObject::Create("o"), "a")->react = [](Probe&, std::string_view hook) {
    if (hook == "Start") throw 42;
  };
  engine.Step(kOneFixedStep);
  EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{"Unknown exception"});
}

}  // namespace
}  // namespace enginetest
