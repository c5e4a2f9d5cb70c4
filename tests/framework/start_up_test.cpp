// Start-up: the bus coming up in order with the engine settings, the manager factory hook, MainOthers
// and the four components it attaches, and Load.
#include "framework/start_up.h"

#include <algorithm>
#include <type_traits>

#include "engine/registry_builder.h"
#include "engine/scene.h"
#include "framework/bus_fixture.h"
#include "framework/placeholders.h"
#include "framework/register.h"
#include "framework/session.h"
#include "script/main_env.h"

namespace framework::testing {
namespace {

using engine::LogLevel;

TEST(StartUpTest, BusComesUpInOrderWithTheEngineSettingsInForce) {
  engine::Engine engine;
  engine::LogCapture capture;
  auto* object = engine::GameObject::Create("Bus");
  object->AddComponent<MsgCenter>();
  EXPECT_EQ(capture.Texts(LogLevel::Info),
            (std::vector<std::string>{"MsgCenter ready", "Lua environment created", "UIManager ready",
                                      "AssetManager ready", "AudioManager ready", "GameManager ready",
                                      "engine settings in force: runInBackground=true targetFrameRate=40 "
                                      "sleepTimeout=-1",
                                      "NetManager ready", "LuaManager ready", "bus ready"}));
  EXPECT_TRUE(capture.Texts(LogLevel::Error).empty());

  std::vector<std::string_view> types;
  for (const auto& component : object->Components())
    types.push_back(component->TypeName());
  EXPECT_EQ(types, (std::vector<std::string_view>{"MsgCenter", "UIManager", "AssetManager", "AudioManager",
                                                  "GameManager", "NetManager", "LuaManager"}));
  EXPECT_TRUE(engine.Application().RunInBackground());
  EXPECT_EQ(engine.Application().TargetFrameRate(), 40);
  EXPECT_EQ(engine.Application().SleepTimeout(), engine::ApplicationSettings::kNeverSleep);
  EXPECT_TRUE(script::MainEnv::Exists());
  EXPECT_EQ(Session::Instance().Version(), 0u);
}

TEST(StartUpTest, SceneWithTheBusFirstWakesItBeforeTheOtherComponents) {
  RegisterComponents();
  engine::Engine engine;
  engine::LogCapture capture;
  auto roots = engine::LoadSceneText(R"({"objects": [
      {"name": "Bus", "components": [{"type": "MsgCenter"}]},
      {"name": "Main", "components": [{"type": "MainOthers"}]}]})");
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_TRUE(capture.Texts(LogLevel::Error).empty());
  std::vector<std::string> info = capture.Texts(LogLevel::Info);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.front(), "MsgCenter ready");
  EXPECT_EQ(info.back(), "bus ready");
  EXPECT_EQ(roots[0]->Components().size(), 7u);
  // MainOthers woke after the bus and found UIManager to register with.
  EXPECT_EQ(UIManager::Instance()->ListenerCount(3000), 1u);
  EXPECT_NE(roots[1]->GetComponent<MainOthers>(), nullptr);
}

// Records, at each manager's attachment, which Instances are set already.
class FactoryHookTest : public ::testing::Test {
 protected:
  static constexpr ManagerID kAll[] = {ManagerID::GameManager,  ManagerID::UIManager,
                                       ManagerID::AudioManager, ManagerID::AssetManager,
                                       ManagerID::NetManager,   ManagerID::LuaManager};
  void TearDown() override {
    for (ManagerID id : kAll)
      MsgCenter::SetManagerFactory(id, {});
  }
};

std::string InstancesSet() {
  std::string set;
  if (UIManager::Instance()) set += "U";
  if (AssetManager::Instance()) set += "A";
  if (AudioManager::Instance()) set += "O";
  if (GameManager::Instance()) set += "G";
  if (NetManager::Instance()) set += "N";
  if (LuaManager::Instance()) set += "L";
  return set;
}

// The network module's way in: a manager of its own, still the bus side's NetManager.
class DerivedNetManager : public NetManager {
  ENGINE_COMPONENT(DerivedNetManager)
};

TEST_F(FactoryHookTest, InstancesAreSetInStartUpOrderAndAFactoryInstallsADerivedManager) {
  std::vector<std::string> before;
  auto recording = [&](auto tag) {
    using M = typename decltype(tag)::type;
    return [&before](engine::GameObject& object) -> ManagerBase* {
      before.push_back(InstancesSet());
      return object.AddComponent<M>();
    };
  };
  MsgCenter::SetManagerFactory(ManagerID::UIManager, recording(std::type_identity<UIManager>{}));
  MsgCenter::SetManagerFactory(ManagerID::AssetManager, recording(std::type_identity<AssetManager>{}));
  MsgCenter::SetManagerFactory(ManagerID::AudioManager, recording(std::type_identity<AudioManager>{}));
  MsgCenter::SetManagerFactory(ManagerID::GameManager, recording(std::type_identity<GameManager>{}));
  MsgCenter::SetManagerFactory(ManagerID::NetManager, recording(std::type_identity<DerivedNetManager>{}));
  MsgCenter::SetManagerFactory(ManagerID::LuaManager, recording(std::type_identity<LuaManager>{}));
  engine::Engine engine;
  engine::GameObject::Create("Bus")->AddComponent<MsgCenter>();
  EXPECT_EQ(before, (std::vector<std::string>{"", "U", "UA", "UAO", "UAOG", "UAOGN"}));
  EXPECT_EQ(InstancesSet(), "UAOGNL");
  EXPECT_NE(dynamic_cast<DerivedNetManager*>(NetManager::Instance()), nullptr);
}

TEST_F(FactoryHookTest, InstancesClearWhenTheBusIsDestroyed) {
  {
    engine::Engine engine;
    engine::GameObject::Create("Bus")->AddComponent<MsgCenter>();
    EXPECT_EQ(InstancesSet(), "UAOGNL");
  }
  EXPECT_EQ(InstancesSet(), "");
  EXPECT_EQ(MsgCenter::Instance(), nullptr);
}

class MainOthersTest : public BusTest {
 protected:
  void SetUp() override {
    RegisterComponents();
    BusTest::SetUp();
    ui_ = engine::GameObject::Create("UI");
    mainOthers_ = ui_->AddComponent<MainOthers>();
  }

  std::vector<std::string_view> Attached() const {
    std::vector<std::string_view> types;
    for (const auto& component : ui_->Components())
      if (component.get() != mainOthers_) types.push_back(component->TypeName());
    return types;
  }

  // Every ID the audio, asset and network listeners handle.
  static std::vector<std::uint16_t> LoaderIds() {
    std::vector<std::uint16_t> ids;
    for (int id = MsgId(AudioEvent::PlayMusic); id < MsgId(AudioEvent::MaxValue); ++id)
      ids.push_back(id);
    for (int id = MsgId(AssetEvent::LoadObject); id <= MsgId(AssetEvent::LoadLuaScript); ++id)
      ids.push_back(id);
    for (int id = MsgId(NetEvent::ConnectToLoginServer); id < MsgId(NetEvent::MaxValue); ++id)
      ids.push_back(id);
    return ids;
  }

  engine::GameObject* ui_ = nullptr;
  MainOthers* mainOthers_ = nullptr;
};

TEST_F(MainOthersTest, NothingListensToAudioAssetOrNetworkIdsBefore3000) {
  for (std::uint16_t id : LoaderIds()) {
    capture_.Clear();
    MsgBase msg(id);
    mainOthers_->SendMsg(msg);
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"msg not contain msgid == " + std::to_string(id),
                                        "msg manager== " + std::string(ManagerIDName(msg.GetManager()))}));
  }
  EXPECT_EQ(UIManager::Instance()->ListenerCount(3000), 1u);
}

TEST_F(MainOthersTest, OtherIdsAttachNothing) {
  for (std::uint16_t id : {0, 3001, 3002, 3003, 6000, 9001, 12000, 15000, 18000}) {
    MsgBase msg(id);
    mainOthers_->ProcessEvent(msg);
  }
  EXPECT_TRUE(Attached().empty());
  EXPECT_FALSE(mainOthers_->LoadersAttached());
}

TEST_F(MainOthersTest, CheckInitialFinishFromTheLuaRangeAttachesTheFourInOrderOnce) {
  auto* lua = Listen<LuaBase>("lua host", {});
  MsgBase msg(UIEvent::CheckInitialFinish);
  lua->SendMsg(msg);  // LuaManager -> MsgCenter -> UIManager -> MainOthers
  EXPECT_EQ(Attached(),
            (std::vector<std::string_view>{"ILoaderManager", "NativeResLoader", "Tcp", "AudioController"}));
  EXPECT_TRUE(mainOthers_->LoadersAttached());
  capture_.Clear();
  lua->SendMsg(msg);
  EXPECT_EQ(Attached().size(), 4u);
  EXPECT_EQ(Warnings(),
            (std::vector<std::string>{"MainOthers: loaders already attached, msgid == 3000 ignored"}));
}

// Stands for the network module's Tcp: registered under the placeholder's name, it replaces it.
class RealTcp : public NetBase {
  ENGINE_COMPONENT(Tcp)

 public:
  void Awake() override {
    msgIDs = {MsgId(NetEvent::ConnectToLoginServer), MsgId(NetEvent::SendRequest)};
    RegistSelf(this);
  }
};

TEST_F(MainOthersTest, ALaterRegistrationOfANameReplacesThePlaceholder) {
  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<RealTcp>().Base<NetBase>().Base<MonoBase>();
  RegisterComponents();  // must not put the placeholder back
  MsgBase msg(UIEvent::CheckInitialFinish);
  mainOthers_->SendMsg(msg);
  EXPECT_NE(ui_->GetComponent<RealTcp>(), nullptr);
  EXPECT_EQ(NetManager::Instance()->ListenerCount(12000), 1u);
  EXPECT_EQ(NetManager::Instance()->ListenerCount(12002), 1u);
  EXPECT_EQ(NetManager::Instance()->ListenerCount(12001), 0u);
  // Put the placeholder back for the other tests of this process.
  registry.Register<placeholder::Tcp>().Base<NetBase>().Base<MonoBase>();
}

TEST_F(MainOthersTest, PlaceholdersSayWhatTheyAre) {
  MsgBase msg(UIEvent::CheckInitialFinish);
  mainOthers_->SendMsg(msg);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"ILoaderManager is a placeholder: not built yet",
                                                  "NativeResLoader is a placeholder: not built yet",
                                                  "Tcp is a placeholder: not built yet",
                                                  "AudioController is a placeholder: not built yet"}));
}

TEST_F(BusTest, LoadUnloadClickDestroysTheFirstChildOfRootObj) {
  auto* root = engine::GameObject::Create("root");
  auto* first = engine::GameObject::Create("first", root);
  engine::GameObject::Create("second", root);
  auto* load = engine::GameObject::Create("panel")->AddComponent<Load>();
  load->UnloadClick();  // no RootObj: nothing
  load->RootObj = root;
  load->UnloadClick();
  engine_->Step();
  ASSERT_EQ(root->ChildCount(), 1u);
  EXPECT_EQ(root->Child(0)->Name(), "second");
  (void)first;
  load->UnloadClick();
  engine_->Step();
  EXPECT_EQ(root->ChildCount(), 0u);
  load->UnloadClick();  // no child left: nothing
  engine_->Step();
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace framework::testing
