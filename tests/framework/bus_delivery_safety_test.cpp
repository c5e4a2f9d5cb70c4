// Lists changed from inside a delivery: the running delivery never touches a freed node, keeps the
// registration order, and reaches listeners added at the tail. Run under AddressSanitizer in CI.
#include <stdexcept>

#include "framework/bus_fixture.h"

namespace framework::testing {
namespace {

constexpr std::uint16_t kId = 3003;

class DeliverySafetyTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    a_ = Listen<UIBase>("a", {kId});
    b_ = Listen<UIBase>("b", {kId});
    c_ = Listen<UIBase>("c", {kId});
  }

  void Send(std::uint16_t id = kId) {
    MsgBase msg(id);
    a_->SendMsg(msg);
  }

  // A listener on its own object that is not registered yet.
  Recorder<UIBase>* Spare(std::string name) { return Listen<UIBase>(std::move(name), {}); }

  UIManager& Manager() { return *UIManager::Instance(); }

  Recorder<UIBase>* a_ = nullptr;
  Recorder<UIBase>* b_ = nullptr;
  Recorder<UIBase>* c_ = nullptr;
};

TEST_F(DeliverySafetyTest, ListenerRemovingItselfLetsTheRestReceive) {
  for (int self = 0; self < 3; ++self) {
    const std::uint16_t id = 3010 + self;
    std::vector<Recorder<UIBase>*> listeners;
    for (const char* name : {"x", "y", "z"})
      listeners.push_back(Listen<UIBase>(name, {id}));
    Recorder<UIBase>* removing = listeners[self];
    removing->onMessage = [this, removing, id](MsgBase&) { Manager().UnRegistMsg(id, removing); };
    journal_.clear();
    Send(id);
    Journal all = {{"x", id}, {"y", id}, {"z", id}};
    EXPECT_EQ(journal_, all) << self;
    journal_.clear();
    Send(id);
    std::erase(all, Received{removing->name, id});
    EXPECT_EQ(journal_, all) << self;
  }
}

TEST_F(DeliverySafetyTest, ListenerRemovedBeforeDeliveryReachesItIsSkipped) {
  a_->onMessage = [this](MsgBase&) {
    Manager().UnRegistMsg(kId, b_);
    Manager().UnRegistMsg(kId, c_);
  };
  Send();
  EXPECT_EQ(journal_, (Journal{{"a", kId}}));
  EXPECT_EQ(Manager().ListenerCount(kId), 1u);
}

TEST_F(DeliverySafetyTest, ListenerRemovedAfterItWasCalledChangesNothingNow) {
  c_->onMessage = [this](MsgBase&) { Manager().UnRegistMsg(kId, a_); };
  Send();
  EXPECT_EQ(journal_, (Journal{{"a", kId}, {"b", kId}, {"c", kId}}));
  journal_.clear();
  c_->onMessage = nullptr;
  Send();
  EXPECT_EQ(journal_, (Journal{{"b", kId}, {"c", kId}}));
}

TEST_F(DeliverySafetyTest, ListenerAddedDuringDeliveryGetsTheSameMessageAtTheTail) {
  auto* late = Spare("late");
  b_->onMessage = [this, late](MsgBase&) {
    b_->onMessage = nullptr;
    Manager().RegistMsg(late, {kId});
  };
  Send();
  EXPECT_EQ(journal_, (Journal{{"a", kId}, {"b", kId}, {"c", kId}, {"late", kId}}));
}

TEST_F(DeliverySafetyTest, LastListenerRemovingItselfAndAddingAnotherReachesTheNewOne) {
  // The removed tail stays linked until the delivery ends, so the new tail is still reachable.
  auto* late = Spare("late");
  c_->onMessage = [this, late](MsgBase&) {
    c_->onMessage = nullptr;
    Manager().UnRegistMsg(kId, c_);
    Manager().RegistMsg(late, {kId});
  };
  Send();
  EXPECT_EQ(journal_, (Journal{{"a", kId}, {"b", kId}, {"c", kId}, {"late", kId}}));
}

TEST_F(DeliverySafetyTest, OnlyListenerReplacingItselfHandsTheMessageOn) {
  constexpr std::uint16_t kSolo = 3100;
  auto* solo = Listen<UIBase>("solo", {kSolo});
  auto* next = Spare("next");
  solo->onMessage = [this, solo, next](MsgBase&) {
    solo->onMessage = nullptr;
    Manager().UnRegistMsg(kSolo, solo);
    EXPECT_FALSE(Manager().HasListeners(kSolo));  // only a retired node is left: the ID counts as absent
    Manager().RegistMsg(next, {kSolo});
  };
  Send(kSolo);
  EXPECT_EQ(journal_, (Journal{{"solo", kSolo}, {"next", kSolo}}));
  EXPECT_EQ(Manager().ListenerCount(kSolo), 1u);
}

TEST_F(DeliverySafetyTest, RemovingTheLastListenerDuringDeliveryRemovesTheIdAfterwards) {
  a_->onMessage = [this](MsgBase&) {
    for (auto* l : {a_, b_, c_})
      Manager().UnRegistMsg(kId, l);
    // Inside the delivery the ID already reads as absent.
    capture_.Clear();
    Manager().UnRegistMsg(kId, a_);
    MsgBase again(kId);
    Manager().SendMsg(again);
  };
  Send();
  EXPECT_EQ(journal_, (Journal{{"a", kId}}));
  EXPECT_EQ(capture_.Entries(),
            (std::vector<engine::LogEntry>{{engine::LogLevel::Warning, "not contain id ==3003"},
                                           {engine::LogLevel::Error, "msg not contain msgid == 3003"},
                                           {engine::LogLevel::Error, "msg manager== UIManager"}}));
  capture_.Clear();
  Send();
  EXPECT_EQ(Errors(), (std::vector<std::string>{"msg not contain msgid == 3003", "msg manager== UIManager"}));
}

TEST_F(DeliverySafetyTest, ListenerRemovedAndAddedAgainReceivesOnceAtItsNewPlace) {
  a_->onMessage = [this](MsgBase&) {
    a_->onMessage = nullptr;
    Manager().UnRegistMsg(kId, b_);
    Manager().RegistMsg(b_, {kId});
  };
  Send();
  EXPECT_EQ(journal_, (Journal{{"a", kId}, {"c", kId}, {"b", kId}}));
}

TEST_F(DeliverySafetyTest, NestedSendOfTheSameIdKeepsBothDeliveriesSafe) {
  int depth = 0;
  b_->onMessage = [&](MsgBase&) {
    if (depth++ > 0) return;
    Manager().UnRegistMsg(kId, c_);  // retired, freed only after the outer delivery
    Send();
    Manager().UnRegistMsg(kId, a_);
  };
  Send();
  EXPECT_EQ(journal_, (Journal{{"a", kId}, {"b", kId}, {"a", kId}, {"b", kId}}));
  journal_.clear();
  Send();
  EXPECT_EQ(journal_, (Journal{{"b", kId}}));
}

TEST_F(DeliverySafetyTest, RemovalFromAnotherManagersRunningDeliveryWaitsForIt) {
  // a delivers on UIManager, its listener sends on LuaManager, whose listener removes b and c from
  // UIManager: UIManager is still delivering, so the nodes are only retired.
  auto* lua = Listen<LuaBase>("lua", {15002});
  lua->onMessage = [this](MsgBase&) {
    Manager().UnRegistMsg(kId, b_);
    Manager().UnRegistMsg(kId, c_);
    Manager().UnRegistMsg(kId, a_);
  };
  a_->onMessage = [lua](MsgBase&) {
    MsgBase msg(LuaEvent::AssetBundleDownLoad);
    lua->SendMsg(msg);
  };
  Send();
  EXPECT_EQ(journal_, (Journal{{"a", kId}, {"lua", 15002}}));
  EXPECT_FALSE(Manager().HasListeners(kId));
}

TEST_F(DeliverySafetyTest, ListenerThatThrowsLeavesTheListsConsistent) {
  b_->onMessage = [this](MsgBase&) {
    Manager().UnRegistMsg(kId, c_);
    throw std::runtime_error("listener failed");
  };
  EXPECT_THROW(Send(), std::runtime_error);
  b_->onMessage = nullptr;
  journal_.clear();
  Send();
  EXPECT_EQ(journal_, (Journal{{"a", kId}, {"b", kId}}));
  // Not delivering any more: a removal frees the node at once, and the next send sees the change.
  Manager().UnRegistMsg(kId, a_);
  journal_.clear();
  Send();
  EXPECT_EQ(journal_, (Journal{{"b", kId}}));
}

// A listener that frees another registered listener from inside a delivery, the way a scene unload
// would. Its nodes leave the lists when it is freed, so the running delivery skips it.
class Freer : public Recorder<UIBase> {
 public:
  std::unique_ptr<Recorder<UIBase>> victim;  // owned here so the test can free it mid-delivery
};

TEST_F(DeliverySafetyTest, ListenerFreedDuringDeliveryIsNotCalled) {
  auto* object = engine::GameObject::Create("freer");
  auto* freer = object->AddComponent<Freer>();
  freer->name = "freer";
  freer->journal = &journal_;
  freer->victim = std::make_unique<Recorder<UIBase>>();
  freer->victim->name = "victim";
  freer->victim->journal = &journal_;
  Manager().RegistMsg(freer, {kId});
  Manager().RegistMsg(freer->victim.get(), {kId});
  freer->onMessage = [freer](MsgBase&) { freer->victim.reset(); };
  Send();
  EXPECT_EQ(journal_, (Journal{{"a", kId}, {"b", kId}, {"c", kId}, {"freer", kId}}));
  EXPECT_EQ(Manager().ListenerCount(kId), 4u);
  Manager().UnRegistMsg(kId, freer);
}

}  // namespace
}  // namespace framework::testing
