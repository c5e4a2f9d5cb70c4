// GameObjectTool from scripts: the asset requests as a real listener of the asset range receives them
// from the bus, the colours, the copies, the sorting order and the text tweens.

#include "lua/game_object_tool.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/mesh_renderer.h"
#include "engine/resources.h"
#include "engine/sorting_group.h"
#include "engine/template_asset.h"
#include "engine/text.h"
#include "engine/texture.h"
#include "framework/asset_reply.h"
#include "framework/component_bases.h"
#include "framework/msg_asset_res.h"
#include "host_fixture.h"

namespace lua::testing {
namespace {

// Listens to the asset IDs the tool sends, in place of the asset loader, keeping every request.
class RequestLog : public framework::AssetBase {
  ENGINE_COMPONENT(RequestLog)

 public:
  std::vector<framework::MsgAssetRes> requests;
  // The IDs go into msgIDs before RegistSelf, which is handed nothing but the component. 9002 is
  // not in the list, so a test of a request with that ID would have to add it here first.
  void Awake() override {
    msgIDs = {9001, 9003, 9004, 9005, 9006, 9007};
    RegistSelf(this);
  }
  void ProcessEvent(framework::MsgBase& msg) override {
    // The pointer form of the cast gives null for a message of another type. ASSERT_NE then leaves
    // the handler at once, so the dereference below is not reached.
    auto* request = dynamic_cast<framework::MsgAssetRes*>(&msg);
    ASSERT_NE(request, nullptr) << "message " << msg.msgID << " is not an MsgAssetRes";
    // Stores a copy, so the tests can read the record after the sender's message is gone.
    requests.push_back(*request);
  }
};

// Answers every load at once, as the loader does for an open archive: a template named after the
// resource for 15000, a 2 by 1 texture for 15006, every field of the request copied.
class InstantAnswers : public framework::AssetBase {
  ENGINE_COMPONENT(InstantAnswers)

 public:
  void Awake() override {
    msgIDs = {9001};
    RegistSelf(this);
  }
  void ProcessEvent(framework::MsgBase& msg) override {
    // The reference form of the cast throws std::bad_cast for a message of another type, so
    // whatever is sent under 9001 has to be an MsgAssetRes.
    auto& request = dynamic_cast<framework::MsgAssetRes&>(msg);
    framework::AssetReply reply;
    // The request itself names the ID of its answer: an InstantiateObj request arrives as 9001
    // with backMsgID 15000, and the reply goes out as 15000, which the Lua host listens to.
    reply.msgID = request.backMsgID;
    if (request.backMsgID == 15006) {
      // The pixel buffer needs four bytes per pixel, so 2 * 1 * 4 = 8. Change it together with the
      // size.
      reply.value.push_back(
          engine::Texture::Create(request.resName, 2, 1, std::vector<std::uint8_t>(8, 255)));
    } else {
      reply.value.push_back(
          engine::TemplateAsset::Create(request.resName, nlohmann::json{{"name", request.resName}}));
    }
    // The host works from the reply alone: it takes the parent, the name of the copy and the
    // window data from these fields, so one left out here would be missing when the object is
    // placed.
    reply.parentObj = request.parentObj;
    reply.objName = request.objName;
    reply.data = request.data;
    reply.sceneName = request.sceneName;
    reply.bundleName = request.bundleName;
    reply.resName = request.resName;
    SendMsg(reply);
  }
};

// Puts a GameObjectTool beside a LuaInterface with an empty script and publishes it to scripts as
// the global `tool`. RequestLog stands on its own object and records what the tool sends through
// that host.
class GameObjectToolTest : public HostTest {
 protected:
  GameObjectToolTest() {
    requests_ = engine::GameObject::Create("Loader")->AddComponent<RequestLog>();
    holder_ = engine::GameObject::Create("Holder");
    // The callback runs while the new object is still inactive, so the tool is already beside the
    // host when both wake. The chunk below can then find the pair by name.
    main_ = Add<LuaInterface>(
        "Main", "", [](LuaInterface& host) { host.GetGameObject()->AddComponent<GameObjectTool>(); });
    Env().Run("tool = GameObject.Find('Main'):GetComponent('GameObjectTool')", "tool");
  }
  // Templates added by a test live outside the scene, so they are cleared here to keep them from
  // the next test. This runs before the base destructor shuts down the engine.
  ~GameObjectToolTest() override { engine::Resources::Clear(); }

  void Run(const std::string& code) { Env().Run(code, "test.lua"); }

  // Plain pointers to objects of the scene. A test that destroys one of these objects, as the load
  // reply test does with the loader, must not use its pointer after the next frame.
  RequestLog* requests_ = nullptr;
  engine::GameObject* holder_ = nullptr;
  LuaInterface* main_ = nullptr;
};

// One request as the listener saw it, every field of the record.
struct Fields {
  // The expected rows fill this record by position, so a new or moved member means changing every
  // row. The parent is kept only as present or absent; the test compares the object itself
  // separately.
  bool isSingle;
  std::uint16_t msgID;
  std::string sceneName, bundleName, resName;
  std::uint16_t backMsgID;
  bool hasParent;
  std::string objName, data;
  bool operator==(const Fields&) const = default;
};
// GoogleTest prints both sides of a failed comparison through this operator, which makes the
// differing field readable.
std::ostream& operator<<(std::ostream& out, const Fields& f) {
  return out << "{" << f.isSingle << ", " << f.msgID << ", '" << f.sceneName << "', '" << f.bundleName
             << "', '" << f.resName << "', " << f.backMsgID << ", parent " << f.hasParent << ", '"
             << f.objName << "', '" << f.data << "'}";
}

struct RequestCase {
  std::string call;
  Fields expected;
};

TEST_F(GameObjectToolTest, EveryAssetRequestCarriesExactlyTheFieldsOfItsOperation) {
  const std::vector<RequestCase> cases = {
      {"tool:InstantiateImage('Main', 'icons', 'sword', holder)",
       {true, 9001, "Main", "icons", "sword", 15006, true, "", ""}},
      {"tool:InstantiateObj(false, 'Main', 'ui', 'Shop', holder, 'ShopWindow')",
       {false, 9001, "Main", "ui", "Shop", 15000, true, "ShopWindow", ""}},
      {"tool:InstantiateObj(true, 'Main', 'ui', 'Shop', nil, 'ShopWindow')",
       {true, 9001, "Main", "ui", "Shop", 15000, false, "ShopWindow", ""}},
      {"tool:InstantiateObjWithArg(true, 'Main', 'ui', 'Shop', holder, 'ShopWindow', '{\"tab\":2}')",
       {true, 9001, "Main", "ui", "Shop", 15000, true, "ShopWindow", "{\"tab\":2}"}},
      {"tool:ReleaseObj(false, 'Main', 'ui', 'Shop')", {false, 9003, "Main", "ui", "Shop", 0, false, "", ""}},
      {"tool:ReleaseBundleObj(false, 'Main', 'ui')", {false, 9004, "Main", "ui", "", 0, false, "", ""}},
      {"tool:ReleaseSingleBundle(true, 'Main', 'ui')", {true, 9006, "Main", "ui", "", 0, false, "", ""}},
      {"tool:ReleaseSceneObj('Main')", {true, 9005, "Main", "", "", 0, false, "", ""}},
      {"tool:ReleaseSceneBundle('Main')", {true, 9007, "Main", "", "", 0, false, "", ""}},
  };
  // The calls in the table are chunks of their own and name `holder` as a global, so it has to be
  // set before the first one runs.
  Env().Globals().Set("holder", holder_);
  for (const RequestCase& c : cases) {
    // Cleared for each row, so a size of 1 below proves that this call sent exactly one request.
    // The ASSERT also guards the access to element 0.
    requests_->requests.clear();
    Run(c.call);
    ASSERT_EQ(requests_->requests.size(), 1u) << c.call;
    const framework::MsgAssetRes& r = requests_->requests[0];
    Fields got{r.isSingle,  r.msgID,           r.sceneName, r.bundleName, r.resName,
               r.backMsgID, bool(r.parentObj), r.objName,   r.data};
    EXPECT_EQ(got, c.expected) << c.call;
    if (c.expected.hasParent) {
      EXPECT_EQ(r.parentObj.Get(), holder_) << c.call;
    }
  }
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(GameObjectToolTest, TheLoadRepliesComeBackToTheHostBesideTheTool) {
  // Destroy takes effect at the end of a frame, hence the Step. After it the log is gone and
  // InstantAnswers is the only test listener for 9001.
  engine::Destroy(requests_->GetGameObject());
  engine_->Step();
  engine::GameObject::Create("Answers")->AddComponent<InstantAnswers>();
  // The texture reply needs an Image on its parent object to show the sprite, so Holder gets one
  // before the script asks for 'sword'.
  auto* image = holder_->AddComponent<engine::Image>();
  main_ = Add<LuaInterface>("Main2", R"(
    function gameEvent(id, object, text) note(id, object.name, object.parent and object.parent.name, text) end
    function start()
      local tool = self.gameObject:GetComponent('GameObjectTool')
      tool:InstantiateObj(true, 'Main', 'ui', 'Shop', GameObject.Find('Holder'), 'ShopWindow')
      tool:InstantiateObjWithArg(true, 'Main', 'ui', 'Bag', nil, 'BagWindow', 'x')
      tool:InstantiateImage('Main', 'icons', 'sword', GameObject.Find('Holder'))
    end
  )",
                            [](LuaInterface& host) { host.GetGameObject()->AddComponent<GameObjectTool>(); });
  engine_->Step();
  // Both lines end in a space because the text argument is empty, even for the Bag request that
  // carried 'x': the data is not handed to gameEvent. The image request adds no line, as 15006
  // does not call gameEvent.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"15000 ShopWindow Holder ", "15000 BagWindow nil "}));
  ASSERT_NE(image->sprite, nullptr);
  EXPECT_EQ(image->sprite->Name(), "sword");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// Called from C++ on an object that has the tool but no LuaInterface. ReleaseSceneObj gives only a
// scene name, so the quotes in the error line are empty.
TEST_F(GameObjectToolTest, ARequestWithoutAHostBesideTheToolIsDroppedWithAnErrorLine) {
  auto* lone = engine::GameObject::Create("Lone")->AddComponent<GameObjectTool>();
  lone->ReleaseSceneObj("Main");
  EXPECT_TRUE(requests_->requests.empty());
  EXPECT_EQ(Errors(),
            std::vector<std::string>{
                "GameObjectTool on 'Lone': no LuaInterface on this object; request 9005 for '' dropped"});
}

TEST_F(GameObjectToolTest, ColoursReachTheImageTheTextAndEveryMaterialOfTheRendererOnly) {
  auto* image = holder_->AddComponent<engine::Image>();
  auto* text = holder_->AddComponent<engine::Text>();
  auto* renderer = holder_->AddComponent<engine::MeshRenderer>();
  renderer->materials = {{"body", glm::vec4(1)}, {"cape", glm::vec4(1)}};
  // The twin is made before any colour changes. It still has to show white afterwards, which
  // proves that instantiating copied the materials instead of sharing them.
  engine::GameObject* twin = engine::Instantiate(*holder_);
  Env().Globals().Set("holder", holder_);
  // Each setter gets a different colour, so one that painted the wrong component would be noticed.
  // The fractions are exact in binary, which lets the checks below compare floats with ==.
  Run(R"(
    tool:SetImageColor(holder, 0.25, 0.5, 0.75, 1)
    tool:SetTextColor(holder, 1, 0, 0, 0.5)
    tool:SetMeshColor(holder, 0, 1, 0, 0.125)
  )");
  EXPECT_EQ(image->color, glm::vec4(0.25f, 0.5f, 0.75f, 1));
  EXPECT_EQ(text->color, glm::vec4(1, 0, 0, 0.5f));
  for (const engine::Material& material : renderer->materials)
    EXPECT_EQ(material.color, glm::vec4(0, 1, 0, 0.125f)) << material.name;
  for (const engine::Material& material : twin->GetComponent<engine::MeshRenderer>()->materials)
    EXPECT_EQ(material.color, glm::vec4(1)) << "the copy keeps its own " << material.name;
}

TEST_F(GameObjectToolTest, AnObjectWithoutTheComponentIsALuaErrorAndNothingChanges) {
  Env().Globals().Set("bare", engine::GameObject::Create("Bare"));
  // The methods are fetched with a dot, so `tool` is passed as self by hand. The final `true`
  // makes find search for plain text, without which '.' would act as a pattern. pcall catches the
  // errors, so the log stays empty.
  Run(R"(
    local ok, message = pcall(tool.SetImageColor, tool, bare, 1, 1, 1, 1)
    assert(not ok and message:find("GameObjectTool.SetImageColor: 'Bare' has no Image", 1, true), message)
    ok, message = pcall(tool.SetSortingGroupValue, tool, bare, 3)
    assert(not ok and message:find("has no SortingGroup", 1, true), message)
    ok, message = pcall(tool.DOText, tool, bare, 'x', 1)
    assert(not ok and message:find("has no Text", 1, true), message)
  )");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// Deactivating the parent leaves the child's activeSelf true, yet IsActive turns false. A nil
// object counts as inactive and raises no error.
TEST_F(GameObjectToolTest, IsActiveLooksAtTheWholeHierarchy) {
  engine::GameObject* child = engine::GameObject::Create("Child", holder_);
  Env().Globals().Set("child", child);
  Run("assert(tool:IsActive(child))");
  holder_->SetActive(false);
  Run("assert(not tool:IsActive(child) and child.activeSelf)");
  Run("assert(not tool:IsActive(nil))");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(GameObjectToolTest, ResourceLoadNamesTheCopyAfterTheLastSegmentOfItsPath) {
  // The names inside the templates differ from their paths, so the test can tell where the copy's
  // name comes from: 'UI/Windows/Shop' gives 'Shop', and 'Plain', having no slash, is used whole.
  // A missing path gives nil and one error line.
  engine::Resources::AddTemplate("UI/Windows/Shop", nlohmann::json{{"name", "ShopTemplate"}});
  engine::Resources::AddTemplate("Plain", nlohmann::json{{"name", "PlainTemplate"}});
  Env().Globals().Set("holder", holder_);
  Run(R"(
    local shop = tool:ResourceLoad('UI/Windows/Shop', holder)
    assert(shop.name == 'Shop' and shop.parent == holder, shop.name)
    local plain = tool:ResourceLoad('Plain', nil)
    assert(plain.name == 'Plain' and plain.parent == nil)
    assert(tool:ResourceLoad('UI/Missing', holder) == nil)
  )");
  EXPECT_EQ(Errors(), std::vector<std::string>{"Built-in resource 'UI/Missing' not found"});
}

TEST_F(GameObjectToolTest, InstantiateCopiesBesideTheOriginalUnderItsName) {
  engine::GameObject* item = engine::GameObject::Create("Item", holder_);
  item->AddComponent<engine::Text>()->text = "sword";
  Env().Globals().Set("item", item);
  Run(R"(
    local copy = tool:Instantiate(item, 'Item2')
    assert(copy.name == 'Item2' and copy.parent == item.parent and copy ~= item)
    assert(copy:GetComponent('Text').text == 'sword')
  )");
  // Two children are the original and its copy, so the copy went under the same parent and the
  // original stayed.
  EXPECT_EQ(holder_->ChildCount(), 2u);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(GameObjectToolTest, SetSortingGroupValueSetsTheOrder) {
  auto* group = holder_->AddComponent<engine::SortingGroup>();
  Env().Globals().Set("holder", holder_);
  Run("tool:SetSortingGroupValue(holder, -7)");
  EXPECT_EQ(group->sortingOrder, -7);
}

TEST_F(GameObjectToolTest, DOTextWritesTheNewTextInKeepingTagsWhole) {
  auto* text = holder_->AddComponent<engine::Text>();
  text->text = "";
  Env().Globals().Set("holder", holder_);
  // The handle is a global because the later chunk that checks it could not see a local of this
  // one. Linear easing is needed for the even steps expected below.
  Run("handle = tool:DOText(holder, '<b>bold</b>', 1):SetEase(Ease.Linear)");
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    engine_->Step(0.25);
    seen.push_back(text->text);
  }
  // Four visible characters over 1 second make one more per 0.25 second frame. Tags do not count
  // as characters, and the closing tag is there from the first step. The fourth frame reaches the
  // end, so the handle is no longer active.
  EXPECT_EQ(seen, (std::vector<std::string>{"<b>b</b>", "<b>bo</b>", "<b>bol</b>", "<b>bold</b>"}));
  Run("assert(not handle:IsActive())");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(GameObjectToolTest, DOTextFadeWaitsItsDelayThenFadesTheText) {
  auto* text = holder_->AddComponent<engine::Text>();
  text->color.a = 1;
  Env().Globals().Set("holder", holder_);
  Run("tool:DOTextFade(holder, 0, 1, 0.5):SetEase(Ease.Linear)");
  std::vector<float> alphas;
  for (int i = 0; i < 6; ++i) {
    engine_->Step(0.25);
    alphas.push_back(text->color.a);
  }
  // The 0.5 second delay covers the first two frames, which leave alpha at 1. The fade from 1 to 0
  // over 1 second then takes off 0.25 per frame and ends on the sixth, at 1.5 seconds.
  EXPECT_EQ(alphas, (std::vector<float>{1, 1, 0.75f, 0.5f, 0.25f, 0}));
}

}  // namespace
}  // namespace lua::testing
