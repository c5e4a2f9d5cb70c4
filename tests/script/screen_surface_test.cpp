// What a screen's scripts touch beyond positions and texts: rotation and scale, RectTransform, Image
// (colour, fill amount, sprite), the key-value store and JSON, each checked against the engine's own
// values, with the refusals as Lua errors that name the place.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/prefs.h"
#include "engine/rect_transform.h"
#include "engine/texture.h"
#include "script/engine_bindings.h"
#include "script/script.h"
#include "script/script_test.h"
#include "support/temp_dir.h"

namespace {

using engine::GameObject;

// Each test runs a script that works through the bindings and leaves its results in Lua globals,
// then compares those with the engine's own state. Number and Text fetch the globals, so a value
// must be assigned without `local` to be checked. Failures go through ErrorOf, which compares the
// full message, place included. The constructor registers the bindings and points the persistent
// data path at a temporary directory before any script runs.
class ScreenSurfaceTest : public ::testing::Test {
 protected:
  ScreenSurfaceTest() {
    script::RegisterEngineBindings();
    engine.Application().SetPersistentDataPath(data.String());
  }
  // Assets are held statically and not by the engine member, so a texture added by one test would
  // otherwise still be found by name in the next.
  ~ScreenSurfaceTest() override { engine::Assets::Clear(); }

  std::string ErrorOf(const std::string& code) { return scripttest::ErrorOf(env, code); }
  // Reads integers and floats alike as a double; a test that cares about the Lua subtype has to
  // ask for it in the script, as levelType does.
  double Number(const char* name) { return env.Globals().Get<double>(name); }
  std::string Text(const char* name) { return env.Globals().Get<std::string>(name); }

  // Declared first and so destroyed last: the directory object outlives the engine whose data path
  // names it.
  testsupport::TempDir data;
  engine::Engine engine;
  script::LuaEnv env;
};

TEST_F(ScreenSurfaceTest, RotationAndScaleLocalAndWorld) {
  GameObject* parent = GameObject::Create("Parent");
  GameObject* child = GameObject::Create("Child", parent);
  // All turns are about z, so the angles simply add: the child's world angle is 90 + 30 = 120.
  // Setting its world angle to 45 under the parent's 90 must then give a local angle of 45 - 90 =
  // -45, reported as a negative angle and not as 315.
  env.Run(R"(
    local parent, child = GameObject.Find('Parent'), GameObject.Find('Parent'):FindChild('Child')
    parent.localEulerAngles = Vector3(0, 0, 90)
    parent.localScale = Vector3(2, 2, 1)
    child.localEulerAngles = Vector3(0, 0, 30)
    child.localScale = Vector3(1, 3, 1)
    childZ = child.eulerAngles.z
    parentZ = parent.localEulerAngles.z
    scaleY = child.lossyScale.y
    child.eulerAngles = Vector3(0, 0, 45)
    localZ = child.localEulerAngles.z
  )",
          "t");
  EXPECT_NEAR(Number("childZ"), 120.0, 1e-4);
  EXPECT_NEAR(Number("parentZ"), 90.0, 1e-4);
  // The child is turned again after scaleY is read. The parent's x and y scales are equal, so that
  // turn about z does not disturb the comparison.
  EXPECT_NEAR(Number("scaleY"), child->GetTransform().LossyScale().y, 1e-6);
  EXPECT_NEAR(Number("localZ"), -45.0, 1e-4);
  EXPECT_FLOAT_EQ(parent->GetTransform().LocalScale().x, 2.0f);
}

TEST_F(ScreenSurfaceTest, RectTransformAndImage) {
  GameObject* bar = GameObject::Create("Bar");
  auto* rect = bar->AddComponent<engine::RectTransform>();
  auto* image = bar->AddComponent<engine::Image>();
  // Two pixels by one at four bytes each make the 8 bytes. The texture must be added before the
  // script runs, because SetSprite looks it up by name.
  engine::Assets::Add(engine::Texture::Create("icon", 2, 1, std::vector<std::uint8_t>(8, 255)));
  // Covers the edge cases along with the plain writes: a colour given without alpha gets 1, a fill
  // amount of 1.5 is clamped to 1, and an unknown sprite name returns false. spriteName is read
  // after that failed call, so it also shows that the earlier sprite stays in place.
  env.Run(R"(
    local bar = GameObject.Find('Bar')
    local rect, image = bar:GetComponent('RectTransform'), bar:GetComponent('Image')
    rect.anchoredPosition = Vector2(10, -20)
    rect.sizeDelta = Vector2(200, 16)
    rect.anchorMin, rect.anchorMax, rect.pivot = Vector2(0, 1), Vector2(0, 1), Vector2(0, 0.5)
    width = rect.sizeDelta.x
    image.color = Color(1, 0, 0)
    alpha = image.color.a
    image.fillAmount = 1.5
    clamped = image.fillAmount
    image.fillAmount = 0.25
    shown = image:SetSprite('icon')
    missing = image:SetSprite('no such icon')
    sprite = image.spriteName
  )",
          "t");
  EXPECT_EQ(rect->anchoredPosition, glm::vec2(10, -20));
  EXPECT_EQ(rect->anchorMax, glm::vec2(0, 1));
  EXPECT_EQ(rect->pivot, glm::vec2(0, 0.5f));
  EXPECT_EQ(Number("width"), 200.0);
  EXPECT_EQ(image->color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(Number("alpha"), 1.0);
  EXPECT_EQ(Number("clamped"), 1.0);
  EXPECT_FLOAT_EQ(image->FillAmount(), 0.25f);
  EXPECT_TRUE(env.Globals().Get<bool>("shown"));
  EXPECT_FALSE(env.Globals().Get<bool>("missing"));
  EXPECT_EQ(Text("sprite"), "icon");
  // Ends the test here if no sprite was set, since the next line dereferences it.
  ASSERT_TRUE(image->sprite);
  EXPECT_EQ(image->sprite->GetTexture()->Width(), 2);
}

TEST_F(ScreenSurfaceTest, PlayerPrefsKeepEachKindWithDefaults) {
  // The key 'name' holds a text, so GetInt on it returns the given default of -1 and raises no
  // error; a kind that does not match is treated like an absent key.
  env.Run(R"(
    PlayerPrefs.SetString('name', 'Ayla')
    PlayerPrefs.SetInt('gold', 250)
    PlayerPrefs.SetFloat('volume', 0.5)
    name, gold, volume = PlayerPrefs.GetString('name'), PlayerPrefs.GetInt('gold'), PlayerPrefs.GetFloat('volume')
    fallback = PlayerPrefs.GetInt('name', -1)        -- a text under the key: the default
    absent = PlayerPrefs.GetString('title', 'none')
    had = PlayerPrefs.HasKey('gold')
    PlayerPrefs.DeleteKey('gold')
    gone = not PlayerPrefs.HasKey('gold')
  )",
          "t");
  EXPECT_EQ(Text("name"), "Ayla");
  EXPECT_EQ(Number("gold"), 250);
  // 0.5 has an exact binary form, so it survives the trip through a float and can be compared
  // without a tolerance.
  EXPECT_EQ(Number("volume"), 0.5);
  EXPECT_EQ(Number("fallback"), -1);
  EXPECT_EQ(Text("absent"), "none");
  EXPECT_TRUE(env.Globals().Get<bool>("had"));
  EXPECT_TRUE(env.Globals().Get<bool>("gone"));
  EXPECT_EQ(engine::Prefs::Instance().GetString("name"), "Ayla");  // the store the client keeps
  EXPECT_EQ(ErrorOf("PlayerPrefs.SetString('', 'x')"), "t:1: PlayerPrefs: the key is empty");
  // 1025 is the first length over the limit of 1024, and it is counted in bytes, not characters.
  EXPECT_EQ(ErrorOf("PlayerPrefs.SetString(('k'):rep(1025), 'x')"),
            "t:1: PlayerPrefs: a key of 1025 bytes is longer than 1024");
}

TEST_F(ScreenSurfaceTest, JsonDecodesAndEncodesTables) {
  env.Run(R"(
    local record = Json.Decode('{"name": "Ayla", "level": 7, "ratio": 0.5, "items": [1, 2, 3], "ok": true, "none": null}')
    name, level, ratio, third, ok, none = record.name, record.level, record.ratio, record.items[3], record.ok, record.none
    levelType = math.type(record.level)
    list = Json.Encode({1, 'two', {three = 3}})
    object = Json.Encode({hp = 10})
    empty = Json.Encode({})
    again = Json.Decode(Json.Encode(record)).items[2]
  )",
          "t");
  EXPECT_EQ(Text("name"), "Ayla");
  EXPECT_EQ(Number("level"), 7);
  // The decoder keeps whole numbers as Lua integers; comparing the value alone would not show
  // this, as 7 and 7.0 are equal.
  EXPECT_EQ(Text("levelType"), "integer");
  EXPECT_EQ(Number("ratio"), 0.5);
  EXPECT_EQ(Number("third"), 3);
  EXPECT_TRUE(env.Globals().Get<bool>("ok"));
  EXPECT_EQ(Text("list"), R"([1,"two",{"three":3}])");
  EXPECT_EQ(Text("object"), R"({"hp":10})");
  // An empty Lua table could stand for a list or an object; the encoder settles on an object, so
  // an empty list does not come back as `[]`.
  EXPECT_EQ(Text("empty"), "{}");
  EXPECT_EQ(Number("again"), 2);
}

TEST_F(ScreenSurfaceTest, JsonRefusalsNameThePlace) {
  struct Case {
    std::string code, error;
  } cases[] = {
      {"Json.Decode('{\"a\": 1,\\n }')",
       "t:1: Json.Decode: line 2, column 2: syntax error while parsing object key - unexpected '}'; expected "
       "string literal"},
      {"Json.Decode(('['):rep(65) .. (']'):rep(65))", "t:1: Json.Decode: nested deeper than 64 levels"},
      {"Json.Decode(' ' .. ('x'):rep(16 * 1024 * 1024))", "t:1: Json.Decode: larger than 16777216 bytes"},
      {"Json.Encode({items = {1, print}})", "t:1: Json.Encode: at .items[2]: a function has no JSON form"},
      {"Json.Encode({1, 2, x = 3})",
       "t:1: Json.Encode: a table mixes list entries and other keys, or has keys that are no texts"},
      {"Json.Encode({hp = 0/0})", "t:1: Json.Encode: at .hp: a number that is not finite has no JSON form"},
      {"local t = {} t.self = t Json.Encode(t)", "t:1: Json.Encode: at " +
                                                     [] {
                                                       std::string path;
                                                       // A table that contains itself has no end, so the
                                                       // depth limit is what stops the encoder; the
                                                       // reported path has one ".self" for each of the 64
                                                       // levels entered.
                                                       for (int i = 0; i < 64; ++i)
                                                         path += ".self";
                                                       return path;
                                                     }() +
                                                     ": nested deeper than 64 levels"},
      {"Json.Encode({name = '\\xff'})", "t:1: Json.Encode: a text is not valid UTF-8"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

}  // namespace
