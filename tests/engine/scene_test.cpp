// The component registry, scene files, templates, copies of trees and built-in resources.

#include "engine/scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry_builder.h"
#include "engine/resources.h"
#include "engine/text_asset.h"
#include "support/temp_dir.h"

namespace enginetest {
namespace {

using engine::ComponentRegistry;
using engine::Engine;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Ref;
using engine::TextAssetRef;
using nlohmann::json;
using testing::ElementsAre;

// The gap before 7 shows that a scene file's number is taken as the enumerator's value and not as
// its position.
enum class Mode { Off = 0, On = 1, Auto = 7 };

// An element type for a list field, with a reference inside it, so that references are also
// resolved and copied below the top level of a component.
struct Injection {
  std::string name;
  Ref<GameObject> value;
};

// The engine constructs Holder from a scene without arguments, so a test can reach its Awake only
// through a global.
std::vector<std::string>* wakeLog = nullptr;  // where Holder writes its Awake, while a test listens

// Carries one field for each kind of value the registry can read: plain numbers and text, vectors,
// an enum, references to an object, a component and an asset, and lists of values and of structs.
class Holder : public engine::Component {
  ENGINE_COMPONENT(Holder)

 public:
  bool flag = false;
  int count = 0;
  std::uint8_t small = 0;
  float ratio = 0;
  double precise = 0;
  std::string label;
  glm::vec2 v2{0};
  glm::vec3 v3{0};
  glm::vec4 v4{0};
  Mode mode = Mode::Off;
  Ref<GameObject> target;
  Ref<Holder> peer;
  TextAssetRef script;
  std::vector<int> numbers;
  std::vector<Injection> injections;

  // Logging the peer's label proves the order of loading: it is right only if the reference was
  // resolved and the other component's fields were read before this call.
  void Awake() override {
    if (wakeLog)
      wakeLog->push_back(GetGameObject()->Name() + " awake, peer " +
                         (peer ? peer->label : std::string("none")));
  }
};

class Behaviour : public engine::Component {
  ENGINE_COMPONENT(Behaviour)

 public:
  std::string baseText;
};

class Special final : public Behaviour {
  ENGINE_COMPONENT(Special)

 public:
  int own = 0;
};

// Left out of RegisterTestTypes on purpose, for the copy that must do without it.
class Unregistered : public engine::Component {
  ENGINE_COMPONENT(Unregistered)
};

// Runs in the fixture's constructor, so once per test in the same process. Registering a type
// again must therefore be harmless.
void RegisterTestTypes() {
  auto& registry = ComponentRegistry::Instance();
  registry.RegisterStruct<Injection>().Field("name", &Injection::name).Field("value", &Injection::value);
  registry.Register<Holder>()
      .Field("flag", &Holder::flag)
      .Field("count", &Holder::count)
      .Field("small", &Holder::small)
      .Field("ratio", &Holder::ratio)
      .Field("precise", &Holder::precise)
      .Field("label", &Holder::label)
      .Field("v2", &Holder::v2)
      .Field("v3", &Holder::v3)
      .Field("v4", &Holder::v4)
      .Field("mode", &Holder::mode)
      .Field("target", &Holder::target)
      .Field("peer", &Holder::peer)
      .Field("script", &Holder::script)
      .Field("numbers", &Holder::numbers)
      .Field("injections", &Holder::injections);
  registry.Register<Behaviour>().Field("baseText", &Behaviour::baseText);
  // Naming the base is what lets Special accept baseText and be found when Behaviour is asked for.
  registry.Register<Special>().Base<Behaviour>().Field("own", &Special::own);
}

class SceneTest : public testing::Test {
 protected:
  SceneTest() {
    RegisterTestTypes();
    wakeLog = &wakes;
  }
  ~SceneTest() override {
    // Cleared in the destructor's body, before the members go, so that no later Awake can write
    // into a vector that is gone.
    wakeLog = nullptr;
    // The resource table is shared by the whole process, so templates must not leak into the next
    // test.
    engine::Resources::Clear();
  }

  // Makes missing folders first, and the temporary stream is closed when the statement ends, so
  // the file is complete once this returns.
  void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  std::vector<std::string> wakes;
  testsupport::TempDir dir;
  Engine engine;
};

// Main refers forwards to UI/Panel, and Panel refers back to Main, so no single pass in file order
// could resolve both. Hidden is inactive, to show that its fields are read without waking it.
const char* kFullScene = R"({
  "objects": [
    {"name": "Main", "position": [1, 2, 3], "rotation": [0, 0, 90], "scale": [2, 2, 2],
     "components": [
       {"type": "Holder", "fields": {
         "flag": true, "count": -5, "small": 200, "ratio": 0.5, "precise": 0.1, "label": "main",
         "v2": [1, 2], "v3": [1, 2, 3], "v4": [1, 2, 3, 4], "mode": 7,
         "target": "UI/Panel", "peer": "UI/Panel", "script": "main.lua",
         "numbers": [3, 1, 2],
         "injections": [{"name": "panel", "value": "UI/Panel"}, {"name": "none", "value": null}]}}
     ]},
    {"name": "UI", "children": [
      {"name": "Panel", "components": [{"type": "Holder", "fields": {"label": "panel", "peer": "Main"}}]},
      {"name": "Hidden", "active": false, "components": [{"type": "Holder", "fields": {"label": "hidden"}}]}
    ]}
  ]
})";

TEST_F(SceneTest, SceneFileBuildsObjectsComponentsAndEveryFieldKind) {
  WriteFile(dir / "start.json", kFullScene);
  // The scene asks for "main.lua" and the file has .txt on top of that. With no asset folder
  // given, it is looked for beside the scene file.
  WriteFile(dir / "main.lua.txt", "print('hi')");
  LogCapture log;
  auto roots = engine::LoadScene((dir / "start.json").string());
  // The first entry is read only when the check fails, so an empty log is never indexed.
  EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().text;
  ASSERT_EQ(roots.size(), 2u);
  GameObject* main = roots[0];
  GameObject* panel = GameObject::Find("UI/Panel");
  ASSERT_NE(panel, nullptr);

  auto* h = main->GetComponent<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->count, -5);
  EXPECT_EQ(h->small, 200);
  EXPECT_FLOAT_EQ(h->ratio, 0.5f);
  EXPECT_DOUBLE_EQ(h->precise, 0.1);
  EXPECT_EQ(h->label, "main");
  EXPECT_EQ(h->v2, glm::vec2(1, 2));
  EXPECT_EQ(h->v3, glm::vec3(1, 2, 3));
  EXPECT_EQ(h->v4, glm::vec4(1, 2, 3, 4));
  EXPECT_EQ(h->mode, Mode::Auto);
  EXPECT_EQ(h->target.Get(), panel);  // a reference forwards in the file
  EXPECT_EQ(h->peer.Get(), panel->GetComponent<Holder>());
  ASSERT_TRUE(h->script);
  EXPECT_EQ(h->script->Name(), "main.lua");
  EXPECT_EQ(h->script->Text(), "print('hi')");
  EXPECT_THAT(h->numbers, ElementsAre(3, 1, 2));
  ASSERT_EQ(h->injections.size(), 2u);
  EXPECT_EQ(h->injections[0].name, "panel");
  EXPECT_EQ(h->injections[0].value.Get(), panel);
  // A null in the file is a valid empty reference and gives no warning.
  EXPECT_FALSE(h->injections[1].value);

  EXPECT_EQ(main->GetTransform().LocalPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(main->GetTransform().LocalScale(), glm::vec3(2, 2, 2));
  // Scene rotations are in degrees: 90 about z turns the x axis onto the y axis.
  glm::vec3 turned = main->GetTransform().LocalRotation() * glm::vec3(1, 0, 0);
  EXPECT_NEAR(turned.y, 1.0f, 1e-6f);

  // Every field was read before anything woke; the inactive object did not wake.
  EXPECT_THAT(wakes, ElementsAre("Main awake, peer panel", "Panel awake, peer main"));
  // Find skips inactive objects, so the next line uses FindChild to show that Hidden was built all
  // the same.
  EXPECT_FALSE(GameObject::Find("Hidden"));
  EXPECT_NE(roots[1]->FindChild("Hidden"), nullptr);
}

TEST_F(SceneTest, TextAssetsComeFromTheLookupThenTheAssetTableThenFiles) {
  // Each name has a different best source. The lookup and a file both know a, the table and a file
  // both know c, and b exists only as a file. Reading c from the table shows that files come last.
  WriteFile(dir / "a", "from file a");
  WriteFile(dir / "b.txt", "from file b");
  WriteFile(dir / "c", "from file c");
  engine::Assets::Add(engine::TextAsset::Create("c", "from table c"));
  engine::SceneLoadOptions options;
  options.assetFolder = dir.String();
  options.textAssets = [](std::string_view name) -> TextAssetRef {
    // Returning null does not mean failure; it passes the name on to the next source.
    return name == "a" ? engine::TextAsset::Create("a", "from lookup a") : nullptr;
  };
  auto roots = engine::LoadSceneJson(json::parse(R"({"objects": [
      {"name": "A", "components": [{"type": "Holder", "fields": {"script": "a"}}]},
      {"name": "B", "components": [{"type": "Holder", "fields": {"script": "b"}}]},
      {"name": "C", "components": [{"type": "Holder", "fields": {"script": "c"}}]}]})"),
                                     options);
  // The table is shared by the whole process, so it is emptied before the assertion that could
  // leave the test early. The loaded components keep their assets alive.
  engine::Assets::Clear();
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[0]->GetComponent<Holder>()->script->Text(), "from lookup a");
  EXPECT_EQ(roots[1]->GetComponent<Holder>()->script->Text(), "from file b");
  EXPECT_EQ(roots[2]->GetComponent<Holder>()->script->Text(), "from table c");
}

// The fields text is a piece of JSON that is pasted into a scene, and the warning is the one line
// it must produce.
struct BadFieldCase {
  const char* fields;
  const char* warning;
};

TEST_F(SceneTest, BadFieldValuesAreWarnedAndTheRestIsRead) {
  // The range cases sit at or past the limits of their types: 256 is one too many for 8 bits, 3e9
  // is above the int maximum of 2147483647, 9223372036854775808 is one above the 64-bit maximum,
  // and -1e39 exceeds what a float can hold.
  const BadFieldCase cases[] = {
      {R"("count": "three")", "Field Holder.count on 'O' not read: expected an integer, found string"},
      {R"("count": 1.5)", "Field Holder.count on 'O' not read: expected an integer"},
      {R"("small": 256)", "Field Holder.small on 'O' not read: integer out of range"},
      {R"("small": -1)", "Field Holder.small on 'O' not read: integer out of range"},
      // Numbers beyond every integer are refused before anything converts them.
      {R"("count": 1e300)", "Field Holder.count on 'O' not read: integer out of range"},
      {R"("count": -1e300)", "Field Holder.count on 'O' not read: integer out of range"},
      {R"("count": 9223372036854775808.0)", "Field Holder.count on 'O' not read: integer out of range"},
      {R"("count": 3e9)", "Field Holder.count on 'O' not read: integer out of range"},
      {R"("small": 1e19)", "Field Holder.small on 'O' not read: integer out of range"},
      {R"("mode": 1e300)", "Field Holder.mode on 'O' not read: integer out of range"},
      {R"("numbers": [1, 1e300])", "Field Holder.numbers on 'O' not read: integer out of range"},
      {R"("ratio": 1e300)", "Field Holder.ratio on 'O' not read: number out of range"},
      {R"("v3": [1, -1e39, 0])", "Field Holder.v3 on 'O' not read: number out of range"},
      {R"("flag": 1)", "Field Holder.flag on 'O' not read: expected true or false, found number"},
      {R"("v3": [1, 2])", "Field Holder.v3 on 'O' not read: expected 3 numbers"},
      {R"("target": "Nowhere/Else")", "Field Holder.target on 'O' not read: no object at 'Nowhere/Else'"},
      {R"("peer": "Other")", "Field Holder.peer on 'O' not read: 'Other' has no Holder"},
      {R"("script": "missing")", "Field Holder.script on 'O' not read: no text asset 'missing'"},
      {R"("script": "../secret")",
       "Field Holder.script on 'O' not read: text asset name '../secret' leaves its folder"},
      {R"("script": "/etc/passwd")",
       "Field Holder.script on 'O' not read: text asset name '/etc/passwd' leaves its folder"},
      {R"("numbers": [1, "x"])", "Field Holder.numbers on 'O' not read: expected an integer, found string"},
      {R"("nothing": 1)", "Unknown field Holder.nothing on 'O'"},
  };
  // This file really exists next to the asset folder, so the refusal has to come from checking the
  // name and not from a file that is merely missing.
  WriteFile(dir.Path().parent_path() / "secret", "top secret");
  for (const auto& c : cases) {
    LogCapture log;
    engine::SceneLoadOptions options;
    options.assetFolder = dir.String();
    // Every bad field comes after a good label, which must survive. "Other" has no components, as
    // the peer case needs.
    std::string scene = std::string(R"({"objects": [{"name": "Other"}, {"name": "O", "components": [
        {"type": "Holder", "fields": {"label": "kept", )") +
                        c.fields + "}}]}]}";
    auto roots = engine::LoadSceneJson(json::parse(scene), options);
    ASSERT_EQ(roots.size(), 2u) << c.fields;
    auto* h = roots[1]->GetComponent<Holder>();
    // The whole list is compared, so one bad value must give exactly one warning.
    EXPECT_EQ(log.Texts(LogLevel::Warning), std::vector<std::string>{c.warning}) << c.fields;
    EXPECT_EQ(h->label, "kept");
    EXPECT_EQ(h->count, 0);
    EXPECT_TRUE(h->numbers.empty());  // a list with one bad element is not read in part
    EXPECT_FALSE(h->script);
    // Removes this case's objects, so that paths in the next scene cannot find "Other" or "O" from
    // this one.
    engine.DestroyAll();
  }
  // The file lies outside the temporary folder and is not removed with it.
  std::filesystem::remove(dir.Path().parent_path() / "secret");
}

// Holds a document, the level and text of the line it must log, and how many root objects must
// still come out of it.
struct BadDocumentCase {
  const char* text;
  LogLevel level;
  const char* line;
  std::size_t roots;
};

TEST_F(SceneTest, BadDocumentsAreLoggedAndLoseNothingElse) {
  // A document that cannot be understood at all is an error and gives no roots. Damage to one
  // entry, component or property costs only that part, so those rows still expect one root.
  const BadDocumentCase cases[] = {
      {"not json", LogLevel::Error, "Scene document is not JSON", 0},
      {"[]", LogLevel::Error, "Scene document has no \"objects\" list", 0},
      {R"({"objects": {}})", LogLevel::Error, "Scene document has no \"objects\" list", 0},
      {R"({"objects": [1, {"name": "ok"}]})", LogLevel::Warning,
       "Skipped an object entry under 'the scene root' that is not a JSON object", 1},
      {R"({"objects": [{"name": "o", "components": [{"type": "Nope"}, {"type": "Holder"}]}]})",
       LogLevel::Error, "Cannot add component 'Nope' to 'o': unknown component type", 1},
      {R"({"objects": [{"name": "o", "components": [{"fields": {}}]}]})", LogLevel::Warning,
       "Skipped a component of 'o' without a type", 1},
      {R"({"objects": [{"name": "o", "active": "yes"}]})", LogLevel::Warning,
       "Flag active of 'o' is not true or false", 1},
      {R"({"objects": [{"name": "o", "position": [1]}]})", LogLevel::Warning,
       "Transform position of 'o' not read: expected 3 numbers", 1},
      {R"({"objects": [{"name": "o", "children": 3}]})", LogLevel::Warning, "Children of 'o' are not a list",
       1},
  };
  for (const auto& c : cases) {
    LogCapture log;
    auto roots = engine::LoadSceneText(c.text);
    EXPECT_EQ(roots.size(), c.roots) << c.text;
    EXPECT_EQ(log.Texts(c.level), std::vector<std::string>{c.line}) << c.text;
    engine.DestroyAll();
  }
}

TEST_F(SceneTest, DeepNestingIsBounded) {
  json node = {{"name", "leaf"}};
  // Wraps the leaf 100 times, which makes 101 levels and goes well past the limit of 64.
  for (int i = 0; i < 100; ++i)
    node = {{"name", "n"}, {"children", json::array({node})}};
  LogCapture log;
  auto roots = engine::LoadSceneJson(json{{"objects", json::array({node})}});
  // The outer levels are kept, and the branch that was cut off is reported once and not once per
  // lost object.
  ASSERT_EQ(roots.size(), 1u);
  ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  EXPECT_THAT(log.Texts(LogLevel::Error)[0],
              testing::StartsWith("Skipped objects nested deeper than 64 levels"));
}

TEST_F(SceneTest, MissingSceneFileIsAnError) {
  LogCapture log;
  std::string path = (dir / "none.json").string();
  EXPECT_TRUE(engine::LoadScene(path).empty());
  ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  // Only the beginning is compared, because the reason after the colon may differ between systems.
  EXPECT_THAT(log.Texts(LogLevel::Error)[0], testing::StartsWith("Scene file " + path + " not read: "));
}

TEST_F(SceneTest, RegistryKnowsBasesAndTheirFields) {
  // The file names only Special, yet sets a field that belongs to its base, and it also switches
  // the component off.
  auto roots = engine::LoadSceneText(R"({"objects": [{"name": "o", "components": [
      {"type": "Special", "enabled": false, "fields": {"baseText": "from base", "own": 4}}]}]})");
  ASSERT_EQ(roots.size(), 1u);
  auto* special = roots[0]->GetComponent<Special>();
  ASSERT_NE(special, nullptr);
  EXPECT_EQ(special->baseText, "from base");
  EXPECT_EQ(special->own, 4);
  EXPECT_FALSE(special->Enabled());
  // Lookup by name follows the registered bases, just as the typed lookup follows C++ inheritance.
  EXPECT_EQ(roots[0]->GetComponent("Behaviour"), special);
  EXPECT_EQ(roots[0]->GetComponent("Special"), special);
  EXPECT_EQ(roots[0]->GetComponent("Holder"), nullptr);
  auto& registry = ComponentRegistry::Instance();
  EXPECT_TRUE(registry.IsA("Special", "Behaviour"));
  // The relation runs one way: a Behaviour is no Special, and it does not have the derived type's
  // field either.
  EXPECT_FALSE(registry.IsA("Behaviour", "Special"));
  EXPECT_NE(registry.FindField("Special", "baseText"), nullptr);
  EXPECT_EQ(registry.FindField("Behaviour", "own"), nullptr);
  ASSERT_NE(roots[0]->AddComponent("Holder"), nullptr);
}

// Builds a tree whose references cross: the root points at the body, the body points back, and a
// list entry points at an inactive child. A copy that left any of them aimed at the original would
// be noticed.
GameObject* BuildOriginal() {
  GameObject* root = GameObject::Create("Window");
  GameObject* body = GameObject::Create("Body", root);
  GameObject* off = GameObject::Create("Off", root);
  off->SetActive(false);
  auto* rootHolder = root->AddComponent<Holder>();
  auto* bodyHolder = body->AddComponent<Holder>();
  rootHolder->label = "root";
  rootHolder->peer = bodyHolder;
  rootHolder->target = body;
  rootHolder->injections = {{"off", off}};
  rootHolder->script = engine::TextAsset::Create("s", "text");
  bodyHolder->label = "body";
  bodyHolder->peer = rootHolder;
  body->GetTransform().SetLocalPosition({5, 6, 7});
  return root;
}

TEST_F(SceneTest, InstantiateCopiesTheTreeAndPointsInnerReferencesIntoTheCopy) {
  GameObject* original = BuildOriginal();
  GameObject* outside = GameObject::Create("Outside");
  original->GetComponent<Holder>()->numbers = {1, 2};
  // Replaces nothing inside the tree: this is the one reference that leaves it, and it must not be
  // redirected in the copy.
  original->FindChild("Body")->GetComponent<Holder>()->target = outside;
  GameObject* parent = GameObject::Create("Parent");
  // Building the original woke its holders too, so those lines are dropped before copying.
  wakes.clear();

  GameObject* copy = engine::Instantiate(*original, parent);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "Window(Clone)");
  EXPECT_EQ(copy->Parent(), parent);
  GameObject* body = copy->FindChild("Body");
  ASSERT_NE(body, nullptr);
  auto* h = copy->GetComponent<Holder>();
  auto* b = body->GetComponent<Holder>();
  // Here and below pointers are compared, not labels, since the original's components carry the
  // same labels as the copies.
  EXPECT_EQ(h->peer.Get(), b);
  EXPECT_EQ(h->target.Get(), body);
  EXPECT_EQ(b->peer.Get(), h);
  EXPECT_EQ(b->target.Get(), outside);  // outside the tree: the same object
  EXPECT_EQ(h->injections[0].value.Get(), copy->FindChild("Off"));
  EXPECT_EQ(h->script, original->GetComponent<Holder>()->script);  // the very same asset
  EXPECT_THAT(h->numbers, ElementsAre(1, 2));
  EXPECT_EQ(body->GetTransform().LocalPosition(), glm::vec3(5, 6, 7));
  EXPECT_FALSE(copy->FindChild("Off")->ActiveSelf());
  // Awake ran after the whole tree was read, in hierarchy order.
  EXPECT_THAT(wakes, ElementsAre("Window(Clone) awake, peer body", "Body awake, peer root"));
}

// A type without a registration cannot be recreated, so it is reported and dropped while the
// object's other components are copied.
TEST_F(SceneTest, InstantiateLeavesOutUnregisteredComponentsWithAnError) {
  GameObject* original = GameObject::Create("o");
  original->AddComponent<Unregistered>();
  original->AddComponent<Holder>()->label = "kept";
  LogCapture log;
  GameObject* copy = engine::Instantiate(*original);
  EXPECT_EQ(log.Texts(LogLevel::Error),
            std::vector<std::string>{
                "Component Unregistered of 'o' is not registered; it is left out of the copy"});
  EXPECT_EQ(copy->Components().size(), 1u);
  EXPECT_EQ(copy->GetComponent<Holder>()->label, "kept");
  // Without a parent the copy becomes a root object and is added last.
  EXPECT_EQ(engine.Roots().back(), copy);
}

TEST_F(SceneTest, SerializedTemplateInstantiatesLikeACopy) {
  GameObject* original = BuildOriginal();
  json tree = engine::SerializeTemplate(*original);
  // References inside the tree are written as paths that start with the tree's own root.
  EXPECT_EQ(tree["objects"][0]["components"][0]["fields"]["target"], "Window/Body");
  engine::SceneLoadOptions options;
  // A template stores an asset by name and not by content, so the text has to be supplied again
  // when it is instantiated. The different text proves that this lookup was used.
  options.textAssets = [](std::string_view name) -> TextAssetRef {
    return engine::TextAsset::Create(std::string(name), "looked up");
  };
  GameObject* copy = engine::InstantiateTemplate(tree, nullptr, options);
  ASSERT_NE(copy, nullptr);
  auto* h = copy->GetComponent<Holder>();
  // The original is still alive at the very path the template stores, "Window/Body", and the
  // copy's root is now called "Window(Clone)". The path therefore has to be resolved inside the
  // new tree.
  EXPECT_EQ(h->target.Get(), copy->FindChild("Body"));  // not the original's Body
  EXPECT_EQ(h->peer.Get(), copy->FindChild("Body")->GetComponent<Holder>());
  EXPECT_EQ(h->script->Text(), "looked up");
}

TEST_F(SceneTest, TemplateMustHoldOneObject) {
  LogCapture log;
  // Both bad templates give null and one error each: an empty list, and a document that is no
  // object.
  EXPECT_EQ(engine::InstantiateTemplate(json::parse(R"({"objects": []})")), nullptr);
  EXPECT_EQ(engine::InstantiateTemplate(json::parse("[1]")), nullptr);
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{"Template must hold exactly one object in \"objects\"",
                                      "Template is not a JSON object"}));
  // A single object may also be given directly, without the "objects" list around it.
  GameObject* bare = engine::InstantiateTemplate(json::parse(R"({"name": "Bare"})"));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->Name(), "Bare(Clone)");
}

TEST_F(SceneTest, BuiltInResourcesComeFromThePackagedFolderOrTheProgram) {
  // Resource names are resolved in the Resources folder under this path, with .json added.
  engine.Application().SetPackagedDataPath(dir.String());
  WriteFile(
      dir / "Resources" / "Prefab" / "VersionError.json",
      R"({"objects": [{"name": "VersionError", "components": [{"type": "Holder", "fields": {"script": "note"}}]}]})");
  // The template's script is called "note", and it is found because assets are looked up in the
  // folder the template came from.
  WriteFile(dir / "Resources" / "Prefab" / "note.txt", "next to the template");
  GameObject* parent = GameObject::Create("Host");
  GameObject* panel = engine::Resources::Instantiate("Prefab/VersionError", parent);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Parent(), parent);
  EXPECT_EQ(panel->GetComponent<Holder>()->script->Text(), "next to the template");
  EXPECT_EQ(engine::Resources::LoadTemplate("Prefab/VersionError"),
            engine::Resources::LoadTemplate("Prefab/VersionError"));

  // A template added by the program needs no file and is found under its plain name.
  engine::Resources::AddTemplate("Coded", json{{"name", "Coded"}});
  EXPECT_EQ(engine::Resources::Instantiate("Coded")->Name(), "Coded(Clone)");

  LogCapture log;
  EXPECT_EQ(engine::Resources::Instantiate("Prefab/Missing"), nullptr);
  // Followed literally, this path would lead back to the template that loaded above, so the
  // refusal is about the name itself.
  EXPECT_EQ(engine::Resources::Instantiate("../Resources/Prefab/VersionError"), nullptr);
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{"Built-in resource 'Prefab/Missing' not found",
                                      "Built-in resource name '../Resources/Prefab/VersionError' refused"}));
}

}  // namespace
}  // namespace enginetest
