// Update calls in runs: a batched class's components are updated in runs of consecutive members, and
// nothing about which components update, in what order, or what an exception ends, differs from the
// Update list's one call each.

#include "engine/update_batch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "tests/engine/probe.h"

namespace enginetest {
namespace {

using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using testing::ElementsAre;

// A probe updated in a batch; counts the runs it is handed.
class Batched : public Probe {
  ENGINE_COMPONENT(Batched)

 public:
  using Probe::Probe;
  using Probe::SetTicks;
  static inline int runs = 0;

  const engine::UpdateBatch* Batch() const override { return &kBatch; }

 private:
  static void Run(engine::UpdateRun& run) {
    ++runs;
    while (Component* member = run.Next())
      static_cast<Batched*>(member)->Batched::Update();
  }
  static constexpr engine::UpdateBatch kBatch{&Run};
};

class Plain : public Probe {
  ENGINE_COMPONENT(Plain)

 public:
  using Probe::Probe;
  using Probe::SetTicks;
};

// p1, b1, b2, p2, b3 on one object, in that order, started; the journal keeps only Start and Update.
class UpdateBatchTest : public testing::Test {
 public:
  UpdateBatchTest() : object(GameObject::Create("o")) {
    p1 = object->AddComponent<Plain>(journal, "p1");
    b1 = object->AddComponent<Batched>(journal, "b1");
    b2 = object->AddComponent<Batched>(journal, "b2");
    p2 = object->AddComponent<Plain>(journal, "p2");
    b3 = object->AddComponent<Batched>(journal, "b3");
    engine.Step(kNoFixedStep);
    journal.Take();
    Batched::runs = 0;
  }
  std::vector<std::string> Frame() {
    engine.Step(kNoFixedStep);
    std::vector<std::string> lines = journal.Take();
    std::erase_if(lines,
                  [](const std::string& l) { return !l.ends_with(".Update") && !l.ends_with(".Start"); });
    return lines;
  }

  static constexpr double kNoFixedStep = Engine::kFixedStep / 4;
  Journal journal;
  Engine engine;
  GameObject* object;
  Plain *p1, *p2;
  Batched *b1, *b2, *b3;
};

TEST_F(UpdateBatchTest, MembersUpdateInAttachOrderAmongTheOtherComponents) {
  EXPECT_THAT(Frame(), ElementsAre("p1.Update", "b1.Update", "b2.Update", "p2.Update", "b3.Update"));
  EXPECT_EQ(Batched::runs, 2);  // b1 and b2, then b3
}

TEST_F(UpdateBatchTest, AComponentStartedThisFrameUpdatesOnceInItsPlace) {
  GameObject* other = GameObject::Create("other");
  other->AddComponent<Batched>(journal, "new");
  other->AddComponent<Plain>(journal, "p3");
  EXPECT_THAT(Frame(), ElementsAre("new.Start", "p3.Start", "p1.Update", "b1.Update", "b2.Update",
                                   "p2.Update", "b3.Update", "new.Update", "p3.Update"));
  EXPECT_THAT(Frame(), ElementsAre("p1.Update", "b1.Update", "b2.Update", "p2.Update", "b3.Update",
                                   "new.Update", "p3.Update"));
}

TEST_F(UpdateBatchTest, AMemberThatThrowsIsLoggedAndTheOthersRun) {
  LogCapture log;
  b1->react = [](Probe&, std::string_view hook) {
    if (hook == "Update") throw std::runtime_error("b1 failed");
  };
  EXPECT_THAT(Frame(), ElementsAre("p1.Update", "b1.Update", "b2.Update", "p2.Update", "b3.Update"));
  EXPECT_THAT(log.Texts(LogLevel::Error), ElementsAre("b1 failed"));
}

// What a member's Update changes for the components after it, in this frame.
struct Change {
  const char* name;
  std::function<void(UpdateBatchTest&)> before;  // before the frame
  std::function<void(UpdateBatchTest&)> inB1;    // in b1's Update
  std::vector<std::string> frame;
};

class UpdateBatchChangeTest : public UpdateBatchTest, public testing::WithParamInterface<Change> {};

TEST_P(UpdateBatchChangeTest, IsSeenAsInTheUpdateList) {
  const Change& change = GetParam();
  if (change.before) change.before(*this);
  b1->react = [&](Probe&, std::string_view hook) {
    if (hook == "Update") change.inB1(*this);
  };
  EXPECT_EQ(Frame(), change.frame);
}

const Change kChanges[] = {
    {"DisablingALaterMember",
     {},
     [](UpdateBatchTest& t) { t.b2->SetEnabled(false); },
     {"p1.Update", "b1.Update", "p2.Update", "b3.Update"}},
    {"EnablingALaterMember",
     [](UpdateBatchTest& t) { t.b3->SetEnabled(false); },
     [](UpdateBatchTest& t) { t.b3->SetEnabled(true); },
     {"p1.Update", "b1.Update", "b2.Update", "p2.Update", "b3.Update"}},
    {"DestroyingALaterMember",
     {},
     [](UpdateBatchTest& t) { engine::Destroy(t.b2); },
     {"p1.Update", "b1.Update", "p2.Update", "b3.Update"}},
    {"AddingAMember",
     {},
     [](UpdateBatchTest& t) { GameObject::Create("late")->AddComponent<Batched>(t.journal, "late"); },
     {"p1.Update", "b1.Update", "b2.Update", "p2.Update", "b3.Update"}},
    {"ALaterMemberDroppingTheTick",
     {},
     [](UpdateBatchTest& t) { t.b2->SetTicks(0); },
     {"p1.Update", "b1.Update", "p2.Update", "b3.Update"}},
    {"ALaterMemberTakingTheTickAgain",
     [](UpdateBatchTest& t) { t.b2->SetTicks(0); },
     [](UpdateBatchTest& t) { t.b2->SetTicks(Component::kAllTicks); },
     {"p1.Update", "b1.Update", "b2.Update", "p2.Update", "b3.Update"}},
    // The Update list gains p2 again between b1 and b3: it comes before b3 still.
    {"ALaterPlainComponentTakingTheTickAgain",
     [](UpdateBatchTest& t) { t.p2->SetTicks(0); },
     [](UpdateBatchTest& t) { t.p2->SetTicks(Component::kAllTicks); },
     {"p1.Update", "b1.Update", "b2.Update", "p2.Update", "b3.Update"}},
    // Passed already in this frame: from the next one.
    {"AnEarlierComponentTakingTheTickAgain",
     [](UpdateBatchTest& t) { t.p1->SetTicks(0); },
     [](UpdateBatchTest& t) { t.p1->SetTicks(Component::kAllTicks); },
     {"b1.Update", "b2.Update", "p2.Update", "b3.Update"}},
    {"ItselfDroppingAndTakingTheTick",
     {},
     [](UpdateBatchTest& t) {
       t.b1->SetTicks(0);
       t.b1->SetTicks(Component::kAllTicks);
     },
     {"p1.Update", "b1.Update", "b2.Update", "p2.Update", "b3.Update"}},
};

INSTANTIATE_TEST_SUITE_P(Changes, UpdateBatchChangeTest, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace enginetest
