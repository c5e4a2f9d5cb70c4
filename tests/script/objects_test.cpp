// Engine objects in scripts: weak handles that never reach freed memory, identity, components by type
// name, and the engine API scripts get (run under AddressSanitizer in CI).

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text.h"
#include "script/engine_bindings.h"
#include "script/script.h"
#include "script/script_test.h"

namespace {

using engine::GameObject;
using script::LuaEnv;
using script::LuaError;

class ObjectsTest : public ::testing::Test {
 protected:
  // The bindings are registered for each test, after engine and env are built, so registering them
  // repeatedly and with an environment already open has to work. Members are destroyed in reverse
  // order, so env closes while the engine still exists.
  ObjectsTest() { script::RegisterEngineBindings(); }

  std::string ErrorOf(const std::string& code) { return scripttest::ErrorOf(env, code); }

  engine::Engine engine;
  LuaEnv env;
};

TEST_F(ObjectsTest, SameObjectIsTheSameUserdata) {
  GameObject* a = GameObject::Create("a");
  env.Globals().Set("a1", a);
  // Setting a raw pointer and setting a Ref must lead to the same userdata.
  env.Globals().Set("a2", engine::Ref<GameObject>(a));
  // rawequal ignores any __eq metamethod, so it proves one shared userdata and not merely two that
  // compare equal. Table keys need this too, since Lua looks them up by raw identity.
  EXPECT_TRUE(env.Evaluate<bool>("return a1 == a2 and rawequal(a1, GameObject.Find('a'))"));
  EXPECT_TRUE(env.Evaluate<bool>("local t = {[a1] = 1} return t[a2] == 1"));
  EXPECT_EQ(env.Globals().Get<GameObject*>("a1"), a);
}

TEST_F(ObjectsTest, ScriptKeepingADestroyedObjectGetsErrorsNotCrashes) {
  GameObject* a = GameObject::Create("doomed");
  a->AddComponent<engine::Text>()->text = "hello";
  env.Globals().Set("saved", a);
  env.Run("text = saved:GetComponent('Text')", "t");
  engine::Destroy(a);
  // The step carries the destruction through; Find then confirms that the object is gone before
  // the script's old handles are tried.
  engine.Step();
  ASSERT_EQ(GameObject::Find("doomed"), nullptr);

  EXPECT_FALSE(env.Evaluate<bool>("return saved:IsAlive()"));
  // Only the GameObject was passed to Destroy, yet its Text is gone as well. IsAlive still answers
  // on a destroyed object, whereas the other members tried below raise an error.
  EXPECT_FALSE(env.Evaluate<bool>("return text:IsAlive()"));
  EXPECT_EQ(ErrorOf("return saved.name"), "t:1: calling 'name' on bad self (destroyed GameObject)");
  EXPECT_EQ(ErrorOf("saved:SetActive(false)"), "t:1: calling 'SetActive' on bad self (destroyed GameObject)");
  EXPECT_EQ(ErrorOf("text.text = 'x'"), "t:1: calling 'text' on bad self (destroyed Text)");
  EXPECT_EQ(ErrorOf("return saved:GetChild(0)"),
            "t:1: calling 'GetChild' on bad self (destroyed GameObject)");
  // Where an object may be absent, a destroyed one arrives as nil.
  EXPECT_TRUE(env.Evaluate<bool>("local c = GameObject.Create('c', saved) return c.parent == nil"));
  // Converting back to a C++ pointer gives null for a destroyed object and does not throw, so
  // native callers have to check the result.
  EXPECT_EQ(env.Globals().Get<GameObject*>("saved"), nullptr);
  EXPECT_NE(env.Evaluate<std::string>("return tostring(saved)").find("GameObject (destroyed)"),
            std::string::npos);
}

TEST_F(ObjectsTest, DestroyedObjectsLeaveTheCacheOnTick) {
  std::vector<GameObject*> objects;
  for (int i = 0; i < 10; ++i)
    objects.push_back(GameObject::Create("o" + std::to_string(i)));
  // The table keeps all ten userdata reachable from Lua, so garbage collection cannot explain the
  // cache shrinking later; the tick has to drop the entries of destroyed objects itself.
  script::Table list = env.NewTable();
  for (int i = 0; i < 10; ++i)
    list.Set(i + 1, objects[i]);
  EXPECT_EQ(env.CachedObjectCount(), 10u);
  for (int i = 0; i < 5; ++i)
    engine::Destroy(objects[i]);
  // Step comes before Tick, so that the five objects are destroyed by the time the environment
  // sweeps its cache.
  engine.Step();
  env.Tick();
  EXPECT_EQ(env.CachedObjectCount(), 5u);
  // The script's references still answer safely.
  env.Globals().Set("list", list);
  // All ten handles are still in the list, five of them dead. Asking each one raises no error, and
  // five report alive.
  EXPECT_EQ(env.Evaluate<int>(
                "local n = 0 for _, o in ipairs(list) do if o:IsAlive() then n = n + 1 end end return n"),
            5);
}

TEST_F(ObjectsTest, EngineApiForScripts) {
  GameObject* root = GameObject::Create("Root");
  GameObject* panel = GameObject::Create("Panel", root);
  GameObject* label = GameObject::Create("Label", panel);
  label->AddComponent<engine::Text>();
  // Label keeps its own active flag, but under an inactive parent it is not active in the
  // hierarchy; results 4 and 5 tell the two apart.
  panel->SetActive(false);
  env.Run(R"(
    local root = GameObject.Find('Root')
    local label = root:FindChild('Panel/Label')
    results = {
      root.childCount, root:GetChild(0).name, label.path, label.activeSelf, label.activeInHierarchy,
      label.parent.name,
    }
    label:GetComponent('Text').text = 'score ' .. 10
    root.localPosition = Vector3(1, 2, 3)
    label.parent.localPosition = Vector3(10, 0, 0)
    local p = label.position
    where = p.x + p.y + p.z
    root:GetChild(0):SetActive(true)
    renamed = label:GetComponent('Text').gameObject
    renamed.name = 'Caption'
    Debug.Log('info line') Debug.LogWarning('warning line') Debug.LogError('error line')
  )",
          "api");
  // The script stored its findings in a table before it changed the scene, so these values show
  // the state from before Panel was activated and Label renamed.
  auto results = env.Globals().Get<script::Table>("results");
  EXPECT_EQ(results.Get<int>(1), 1);
  EXPECT_EQ(results.Get<std::string>(2), "Panel");
  EXPECT_EQ(results.Get<std::string>(3), "Root/Panel/Label");
  EXPECT_TRUE(results.Get<bool>(4));
  EXPECT_FALSE(results.Get<bool>(5));
  EXPECT_EQ(results.Get<std::string>(6), "Panel");
  EXPECT_EQ(label->GetComponent<engine::Text>()->text, "score 10");
  // Local positions add up along the parents: Root (1, 2, 3) plus Panel (10, 0, 0) plus Label at
  // the origin gives (11, 2, 3), whose sum is 16.
  EXPECT_FLOAT_EQ(env.Globals().Get<float>("where"), 16.0f);
  EXPECT_TRUE(panel->ActiveSelf());
  // The script reached this object through its Text component's gameObject, so the new name shows
  // that the way back from component to owner works.
  EXPECT_EQ(label->Name(), "Caption");
}

TEST_F(ObjectsTest, LogAndTime) {
  engine::LogCapture capture;
  env.Run("Debug.Log('i') Debug.LogWarning('w') Debug.LogError('e')", "t");
  EXPECT_EQ(capture.Entries(), (std::vector<engine::LogEntry>{{engine::LogLevel::Info, "i"},
                                                              {engine::LogLevel::Warning, "w"},
                                                              {engine::LogLevel::Error, "e"}}));
  // Two steps of different length make deltaTime telling: it must be the last step's 0.25, not the
  // first 0.5 or the sum.
  engine.Step(0.5);
  engine.Step(0.25);
  EXPECT_DOUBLE_EQ(env.Evaluate<double>("return Time.time"), engine.Time());
  EXPECT_DOUBLE_EQ(env.Evaluate<double>("return Time.deltaTime"), 0.25);
  EXPECT_EQ(env.Evaluate<int>("return Time.frameCount"), static_cast<int>(engine.FrameCount()));
}

}  // namespace
