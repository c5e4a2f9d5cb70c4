// Mistakes of scripts named instead of read as nil: a member that an exposed class does not have is said
// once per class and name with the reading script's file and line, and GetComponent of a type name that no
// component type has is said once per name. Members that exist, and a type the object lacks, stay silent.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/register.h"
#include "engine/run_faults.h"
#include "engine/text.h"
#include "script/engine_bindings.h"
#include "script/script.h"

namespace {

using engine::GameObject;
using engine::LogLevel;

class MistakesTest : public ::testing::Test {
 protected:
  MistakesTest() {
    engine::RegisterComponents();
    script::RegisterEngineBindings();
  }

  engine::Engine engine;
  script::LuaEnv env;
};

TEST_F(MistakesTest, AMissingMemberIsSaidOncePerClassAndNameWithTheScriptsPlace) {
  GameObject* label = GameObject::Create("Label");
  label->AddComponent<engine::Text>()->text = "hp";
  engine::LogCapture log;
  env.Run(R"(
    local text = GameObject.Find('Label'):GetComponent('Text')
    seen = { text.Txt, text.text, text[1] }
    for i = 1, 3 do local again = text.Txt end
    local other = text.gameObject.nmae
    local third = text.Txt
  )",
          "hud.lua");
  EXPECT_EQ(log.Texts(LogLevel::Warning),
            (std::vector<std::string>{"hud.lua:3: Text has no member 'Txt'",
                                      "hud.lua:5: GameObject has no member 'nmae'"}));
  auto seen = env.Globals().Get<script::Table>("seen");
  EXPECT_EQ(seen.Get<std::string>(2), "hp");
}

TEST_F(MistakesTest, GetComponentOfAnUnknownTypeNameIsSaidOnceAndALackingTypeIsSilent) {
  GameObject::Create("Panel");
  engine::LogCapture log;
  engine::FaultRecord faults;
  env.Run(R"(
    local panel = GameObject.Find('Panel')
    lacking = panel:GetComponent('Text')
    for i = 1, 2 do
      unknown = panel:GetComponent('NoSuchType')
    end
    local flag = panel.activ
  )",
          "panel.lua");
  EXPECT_EQ(
      log.Texts(LogLevel::Warning),
      (std::vector<std::string>{"panel.lua:5: GetComponent('NoSuchType'): no component type has this name",
                                "panel.lua:7: GameObject has no member 'activ'"}));
  EXPECT_EQ(faults.Count(), 1u);  // the unknown type counts for a strict run; the member warning does not
  env.Run("assert(lacking == nil and unknown == nil)", "check");
}

}  // namespace
