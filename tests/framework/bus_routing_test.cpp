// Routing between the six managers, delivery order, registration and unregistration, and their logs.
#include <array>

#include "framework/bus_fixture.h"
#include "framework/events.h"

namespace framework::testing {
namespace {

// One listener per range, each on an ID of its own range, reached from a sender of every base.
class RoutingTest : public BusTest {
 protected:
  // Ranges are 3000 IDs wide, so an ID divided by 3000 gives its index here: 12004 / 3000 = 4, the
  // net range. The listeners, send_ and the owner names in the tests follow the same order.
  static constexpr std::array<std::uint16_t, 6> kIds = {10, 3001, 6002, 9003, 12004, 15005};

  void SetUp() override {
    BusTest::SetUp();
    Listen<GameBase>("game", {kIds[0]});
    Listen<UIBase>("ui", {kIds[1]});
    Listen<AudioBase>("audio", {kIds[2]});
    Listen<AssetBase>("asset", {kIds[3]});
    Listen<NetBase>("net", {kIds[4]});
    Listen<LuaBase>("lua", {kIds[5]});
    auto* senders = engine::GameObject::Create("senders");
    // The lambdas hide the six unrelated base types behind one signature, so tests can pick a
    // sender by index. The captured components belong to the engine, which lives until TearDown.
    send_ = {
        [s = senders->AddComponent<GameBase>()](MsgBase& m) { s->SendMsg(m); },
        [s = senders->AddComponent<UIBase>()](MsgBase& m) { s->SendMsg(m); },
        [s = senders->AddComponent<AudioBase>()](MsgBase& m) { s->SendMsg(m); },
        [s = senders->AddComponent<AssetBase>()](MsgBase& m) { s->SendMsg(m); },
        [s = senders->AddComponent<NetBase>()](MsgBase& m) { s->SendMsg(m); },
        [s = senders->AddComponent<LuaBase>()](MsgBase& m) { s->SendMsg(m); },
    };
  }

  std::array<std::function<void(MsgBase&)>, 6> send_;
};

// Tries all 36 pairs of sender and range. The journal is cleared for each pair and compared whole,
// so a lost message, a second delivery or a wrong receiver all fail.
TEST_F(RoutingTest, EveryIdReachesItsOwnerExactlyOnceFromEverySender) {
  const std::array<const char*, 6> owners = {"game", "ui", "audio", "asset", "net", "lua"};
  for (std::size_t from = 0; from < send_.size(); ++from) {
    for (std::size_t to = 0; to < kIds.size(); ++to) {
      journal_.clear();
      MsgBase msg(kIds[to]);
      send_[from](msg);
      EXPECT_EQ(journal_, (Journal{{owners[to], kIds[to]}})) << "sender " << from << " id " << kIds[to];
    }
  }
  EXPECT_TRUE(capture_.Entries().empty());
}

TEST_F(RoutingTest, IdsFrom18000ReachNobodyAndLogNothing) {
  // The first ID past the last range, the end of what would be a seventh range (18000 + 2999), and
  // the largest 16-bit value.
  for (std::uint16_t id : {18000, 20999, 65535}) {
    for (auto& send : send_) {
      MsgBase msg(id);
      send(msg);
    }
    MsgBase msg(id);
    MsgCenter::Instance()->SendMsg(msg);
    // The center's two entry points are also called directly, without going through a component's
    // SendMsg.
    MsgCenter::Instance()->AnaysisMsg(msg);
  }
  EXPECT_TRUE(journal_.empty());
  EXPECT_TRUE(capture_.Entries().empty());
}

TEST_F(RoutingTest, AnUnregisteredIdLogsTheTwoErrorsNamingItsOwner) {
  struct Case {
    std::uint16_t id;
    const char* owner;
  };
  // None of these IDs is in kIds, though each falls in a range whose manager does have a listener.
  // 9000 and 14999 test the edges: 9000 / 3000 = 3 exactly, while 14999 is the last ID before
  // 15000 and still belongs to NetManager.
  for (Case c : {Case{3002, "UIManager"}, Case{0, "GameManager"}, Case{6999, "AudioManager"},
                 Case{9000, "AssetManager"}, Case{14999, "NetManager"}, Case{15008, "LuaManager"}}) {
    capture_.Clear();
    MsgBase msg(c.id);
    // The game sender is used for every case, so all but ID 0 must cross to another manager before
    // the errors are logged.
    send_[0](msg);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"msg not contain msgid == " + std::to_string(c.id),
                                                  std::string("msg manager== ") + c.owner}));
  }
  EXPECT_TRUE(journal_.empty());
}

TEST_F(BusTest, MessageOf3001WithNoListenerNamesUIManager) {
  MsgBase msg(UIEvent::ResLoadObject);
  UIManager::Instance()->SendMsg(msg);
  // Compares the whole log, so the order of the two errors matters and nothing else may be logged.
  EXPECT_EQ(capture_.Entries(),
            (std::vector<engine::LogEntry>{{engine::LogLevel::Error, "msg not contain msgid == 3001"},
                                           {engine::LogLevel::Error, "msg manager== UIManager"}}));
}

TEST_F(BusTest, ManagerDeliveringAnIdOutsideAnyRangeNamesItByNumber) {
  // Only a direct ProcessEvent on a manager can get here; the router drops such IDs first.
  MsgBase msg(18001);
  // No manager owns 18001, so the second error shows the start of its would-be range: 18001 / 3000
  // = 6, and 6 * 3000 = 18000.
  UIManager::Instance()->ProcessEvent(msg);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"msg not contain msgid == 18001", "msg manager== 18000"}));
}

TEST_F(BusTest, ListenersReceiveInRegistrationOrderAndTwiceWhenRegisteredTwice) {
  auto* first = Listen<UIBase>("first", {3000});
  Listen<UIBase>("second", {3000});
  first->RegistSelf(first);  // no duplicate test: a second node
  MsgBase msg(3000);
  UIManager::Instance()->SendMsg(msg);
  EXPECT_EQ(journal_, (Journal{{"first", 3000}, {"second", 3000}, {"first", 3000}}));

  journal_.clear();
  UIManager::Instance()->UnRegistMsg(3000, first);  // only the first matching node goes
  UIManager::Instance()->SendMsg(msg);
  // The node that went was the head, so the one left for first now comes after second. Removing
  // the later node would have left first, second instead.
  EXPECT_EQ(journal_, (Journal{{"second", 3000}, {"first", 3000}}));
}

TEST_F(BusTest, RegistMsgRegistersForEveryIdInOrder) {
  auto* listener = Listen<NetBase>("net", {12000, 12002, 12004});
  auto* manager = NetManager::Instance();
  EXPECT_EQ(manager->ListenerCount(12000), 1u);
  EXPECT_EQ(manager->ListenerCount(12001), 0u);
  // Sent in a different order from the registration, so the journal shows that delivery follows
  // the sends and not the order in msgIDs.
  for (std::uint16_t id : {12004, 12000, 12002}) {
    MsgBase msg(id);
    listener->SendMsg(msg);
  }
  EXPECT_EQ(journal_, (Journal{{"net", 12004}, {"net", 12000}, {"net", 12002}}));
  // One call covers each ID in msgIDs, so the three lists all end up empty.
  listener->UnRegistSelf(listener);
  for (std::uint16_t id : {12000, 12002, 12004})
    EXPECT_EQ(manager->ListenerCount(id), 0u);
}

TEST_F(BusTest, RemovingTheOnlyListenerRemovesTheId) {
  auto* only = Listen<AssetBase>("only", {9001});
  only->UnRegistSelf(only);
  EXPECT_FALSE(AssetManager::Instance()->HasListeners(9001));
  MsgBase msg(AssetEvent::LoadObject);
  // Sending does not depend on being registered: only no longer listens, yet its message still
  // gets as far as AssetManager.
  only->SendMsg(msg);
  EXPECT_TRUE(journal_.empty());
  EXPECT_EQ(Errors(),
            (std::vector<std::string>{"msg not contain msgid == 9001", "msg manager== AssetManager"}));
  // The ID is gone, so a further removal is an absent ID.
  only->UnRegistSelf(only);
  // msgIDs still lists 9001 after the first UnRegistSelf, so the second call tries the same
  // removal again and gets the warning.
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"not contain id ==9001"}));
}

TEST_F(BusTest, RemovingAHeadOrAMiddleOrATailKeepsTheOthersInOrder) {
  // Each round builds a fresh list of l0, l1 and l2 and takes out one position; with removed = 1,
  // the journal must read l0, l2.
  for (int removed = 0; removed < 3; ++removed) {
    journal_.clear();
    std::array<Recorder<LuaBase>*, 3> listeners{};
    for (int i = 0; i < 3; ++i)
      listeners[i] = Listen<LuaBase>("l" + std::to_string(i), {15003});
    listeners[removed]->UnRegistSelf(listeners[removed]);
    MsgBase msg(LuaEvent::AllAssetBundleDownLoad);
    LuaManager::Instance()->SendMsg(msg);
    Journal expected;
    for (int i = 0; i < 3; ++i)
      if (i != removed) expected.push_back({"l" + std::to_string(i), 15003});
    EXPECT_EQ(journal_, expected) << "removed " << removed;
    // Empties the list for the next round, whose journal would otherwise also show this round's
    // listeners.
    for (int i = 0; i < 3; ++i)
      if (i != removed) listeners[i]->UnRegistSelf(listeners[i]);
    EXPECT_FALSE(LuaManager::Instance()->HasListeners(15003));
  }
}

TEST_F(BusTest, UnregisteringAnIdNeverRegisteredWarnsAndChangesNothing) {
  Listen<UIBase>("stays", {3000});
  // With no IDs given, the component exists but is in no list, which makes it a valid argument
  // that no removal can match.
  auto* other = Listen<UIBase>("other", {});
  UIManager::Instance()->UnRegistMsg(3999, other);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"not contain id ==3999"}));
  // A list that does not hold the component stays as it is, with the same warning.
  capture_.Clear();
  UIManager::Instance()->UnRegistMsg(3000, other);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"not contain id ==3000"}));
  MsgBase msg(3000);
  UIManager::Instance()->SendMsg(msg);
  EXPECT_EQ(journal_, (Journal{{"stays", 3000}}));
}

// Covers the case where the base's OnDestroy is in place; the replaced one is tested by the next
// test.
TEST_F(BusTest, ListenerUnregistersWhenDestroyedUnlessItsOnDestroyIsReplaced) {
  auto* leaving = Listen<AudioBase>("leaving", {6000});
  engine::Destroy(leaving->GetGameObject());
  // The lists are examined only after a Step, which lets the destruction complete.
  engine_->Step();
  EXPECT_FALSE(AudioManager::Instance()->HasListeners(6000));
  // Trying to remove 6000 a second time would have logged a warning, so an empty list means it was
  // taken out just once.
  EXPECT_TRUE(Warnings().empty());
}

// A subclass whose own destruction step replaces the base's (as the Lua host does) and so never
// unregisters: once it is freed, the bus must not call it.
class StaysRegistered : public Recorder<LuaBase> {
 public:
  void OnDestroy() override {}
};

TEST_F(BusTest, ListenerFreedWhileRegisteredIsDroppedFromTheLists) {
  auto* object = engine::GameObject::Create("host");
  auto* host = object->AddComponent<StaysRegistered>();
  host->name = "host";
  host->journal = &journal_;
  host->msgIDs = {15000, 15001};
  host->RegistSelf(host);
  // Registering twice gives host two nodes under each ID. UnRegistMsg takes only the first match,
  // but freeing the listener must drop every node: 15000 goes from 2 to 0, and 15001 from 3 to the
  // 1 that belongs to stays.
  host->RegistSelf(host);
  auto* stays = Listen<LuaBase>("stays", {15001});
  engine::Destroy(object);
  engine_->Step();
  EXPECT_EQ(LuaManager::Instance()->ListenerCount(15000), 0u);
  EXPECT_EQ(LuaManager::Instance()->ListenerCount(15001), 1u);
  // A real delivery on 15001, since a node left behind for host would be called here after its
  // component was freed.
  MsgBase msg(LuaEvent::VersionInfoLoaded);
  stays->SendMsg(msg);
  EXPECT_EQ(journal_, (Journal{{"stays", 15001}}));
}

TEST_F(BusTest, DirectRegistMsgWithANodeAppendsIt) {
  auto* a = Listen<GameBase>("a", {7});
  auto* object = engine::GameObject::Create("b");
  auto* b = object->AddComponent<Recorder<GameBase>>();
  b->name = "b";
  b->journal = &journal_;
  // This overload takes a ready-made node. The test never deletes it: the list owns it from here,
  // and the removal at the end frees it.
  GameManager::Instance()->RegistMsg(7, new EventNode(b));
  MsgBase msg(7);
  a->SendMsg(msg);
  EXPECT_EQ(journal_, (Journal{{"a", 7}, {"b", 7}}));
  // b has an empty msgIDs, so unregistering itself on destruction would not cover ID 7; the node
  // is removed by hand.
  GameManager::Instance()->UnRegistMsg(7, b);
}

TEST_F(BusTest, SendsWithoutTheBusLogInsteadOfCrashing) {
  // Resetting first matters: assigning directly would construct the new engine while the old one
  // and its bus still existed.
  engine_.reset();
  engine_ = std::make_unique<engine::Engine>();
  EXPECT_EQ(MsgCenter::Instance(), nullptr);
  EXPECT_EQ(UIManager::Instance(), nullptr);
  auto* sender = engine::GameObject::Create("early")->AddComponent<UIBase>();
  // Drops anything logged while the engine was replaced, so that the comparison below sees only
  // the two calls.
  capture_.Clear();
  MsgBase msg(3000);
  sender->SendMsg(msg);
  sender->msgIDs = {3000};
  sender->RegistSelf(sender);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"UIManager not ready, msg dropped, msgid == 3000",
                                                "UIManager not ready, registration dropped, msgid == 3000"}));
  // Nothing was registered, so the IDs are cleared before TearDown; otherwise the sender's
  // destruction would try to unregister 3000 with no manager there.
  sender->msgIDs.clear();
}

}  // namespace
}  // namespace framework::testing
