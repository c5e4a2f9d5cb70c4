// Classes described in the component registry: their Lua fields and base come from the registry entry,
// and the binding adds only what scripts alone see.

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/registry_builder.h"
#include "engine/text_asset.h"
#include "script/engine_bindings.h"
#include "script/script.h"

namespace {

using engine::GameObject;
using script::LuaEnv;
using script::LuaError;

// The tests drive one live Holder from both sides: C++ writes a member and a script reads it, or
// the other way round. The fixture's constructor fills the component registry, adds the script
// bindings, then creates the object "Box" with a Holder and hands it to Lua as the global
// `holder`. Keeper is the registered base of both Holder and Other, but only Holder inherits from
// it in Lua. Slot is a plain struct that crosses into Lua by value.
struct Slot {
  std::string name;
  engine::Ref<GameObject> value;
};

class Keeper : public engine::Component {
  ENGINE_COMPONENT(Keeper)
 public:
  std::string Greeting() const { return "kept " + std::to_string(count); }
  int count = 0;
};

class Holder : public Keeper {
  ENGINE_COMPONENT(Holder)
 public:
  std::string label;
  std::vector<Slot> slots;
  engine::TextAssetRef script;
  glm::dvec4 color{1.0};  // a scene field with no Lua form (Color is a vector of floats)
  float durTime = 0.5f;   // the binding makes it read only
  int hidden = 0;         // not in the registry: not in Lua either
};

class Other : public Keeper {
  ENGINE_COMPONENT(Other)
};

// Runs in the fixture's constructor, so once per test, against a registry shared by the whole
// process; whatever is added here has to bear being registered again.
void DescribeAndExpose() {
  auto& registry = engine::ComponentRegistry::Instance();
  registry.RegisterStruct<Slot>().Field("name", &Slot::name).Field("value", &Slot::value);
  registry.Register<Keeper>().Field("count", &Keeper::count);
  registry.Register<Holder>()
      .Base<Keeper>()
      .Field("label", &Holder::label)
      .Field("slots", &Holder::slots)
      .Field("script", &Holder::script)
      .Field("color", &Holder::color)
      .Field("durTime", &Holder::durTime);
  registry.Register<Other>().Base<Keeper>();

  script::RegisterEngineBindings();
  // Lets a script build a slot as `Slot('a', object)`; nil as the second argument gives an empty
  // Ref, which reads back as nil.
  script::Class<Slot>("Slot").Factory([](std::string name, engine::Ref<GameObject> value) {
    return Slot{std::move(name), value};
  });
  script::Class<Keeper>("Keeper").Method("Greeting", &Keeper::Greeting);
  // A getter without a setter, under the name of a registered field: the binding's property wins,
  // which makes durTime read only in Lua although the registry could write it.
  script::Class<Holder>("Holder").Property("durTime", [](const Holder& self) { return self.durTime; });
  // An explicit base replaces the registry's: Other's Lua base stays Component.
  script::Class<Other>("Other").Base<engine::Component>();
}

class RegistryFieldsTest : public ::testing::Test {
 protected:
  RegistryFieldsTest() {
    DescribeAndExpose();
    object_ = GameObject::Create("Box");
    holder_ = object_->AddComponent<Holder>();
    env_.Globals().Set("holder", holder_);
  }

  // The chunk is named "t", hence the "t:1:" in the expected messages. A chunk that succeeds
  // returns a text no error has, so a missing refusal fails the comparison.
  std::string ErrorOf(const std::string& code) {
    try {
      env_.Run(code, "t");
    } catch (const LuaError& error) {
      return error.Message();
    }
    return "(no error)";
  }

  // Declared before env_, so it exists when the constructor creates objects and outlives the Lua
  // state that refers to them.
  engine::Engine engine_;
  LuaEnv env_;
  GameObject* object_ = nullptr;
  Holder* holder_ = nullptr;
};

TEST_F(RegistryFieldsTest, FieldsOfTheEntryReadAndWriteTheMembers) {
  holder_->label = "first";
  holder_->script = engine::TextAsset::Create("main.lua.txt", "return 1");
  // Reading `holder.slots` converts the vector to new Lua values, so renaming an element of the
  // result never reaches the member: a later read still gives 'a'. To change a slot, a script must
  // assign the whole list.
  env_.Run(R"(
    before = holder.label .. ' ' .. holder.script.name
    holder.label = 'second'
    holder.count = 7
    holder.slots = {Slot('a', holder.gameObject), Slot('b', nil)}
    holder.slots[1].name = 'changed in a copy'
    after = holder.slots[1].name .. ' ' .. holder.slots[1].value.name .. ' ' .. tostring(holder.slots[2].value)
  )",
           "t");
  EXPECT_EQ(env_.Globals().Get<std::string>("before"), "first main.lua.txt");
  EXPECT_EQ(holder_->label, "second");
  EXPECT_EQ(holder_->count, 7);  // a field of the registered base, through the Lua base
  ASSERT_EQ(holder_->slots.size(), 2u);
  EXPECT_EQ(holder_->slots[0].name, "a");
  EXPECT_EQ(holder_->slots[0].value.Get(), object_);
  EXPECT_EQ(env_.Globals().Get<std::string>("after"), "a Box nil");
}

TEST_F(RegistryFieldsTest, TheRegistryBaseLendsItsMembersUnlessTheBindingNamesAnother) {
  holder_->count = 3;
  EXPECT_EQ(env_.Evaluate<std::string>("return holder:Greeting()"), "kept 3");
  env_.Globals().Set("other", object_->AddComponent<Other>());
  EXPECT_EQ(env_.Evaluate<std::string>("return tostring(other.Greeting) .. ' ' .. tostring(other.count)"),
            "nil nil");
  EXPECT_EQ(env_.Evaluate<std::string>("return other.typeName"), "Other");
}

TEST_F(RegistryFieldsTest, TheBindingsOwnMemberWinsAndUnconvertibleFieldsStayOut) {
  EXPECT_FLOAT_EQ(env_.Evaluate<float>("return holder.durTime"), 0.5f);
  EXPECT_EQ(ErrorOf("holder.durTime = 2"), "t:1: cannot set 'durTime' of Holder: no such writable property");
  EXPECT_TRUE(env_.Evaluate<bool>("return holder.color == nil and holder.hidden == nil"));
  EXPECT_EQ(ErrorOf("holder.color = 1"), "t:1: cannot set 'color' of Holder: no such writable property");
}

TEST_F(RegistryFieldsTest, BadValuesAndDestroyedObjectsGiveTheUsualErrors) {
  holder_->label = "kept";
  EXPECT_EQ(ErrorOf("holder.label = {}"), "t:1: bad argument #1 to 'label' (string expected, got table)");
  // The first element is valid and the second is not; the whole assignment is refused, so slots
  // stays empty instead of holding one entry.
  EXPECT_EQ(ErrorOf("holder.slots = {Slot('a', nil), 5}"),
            "t:1: bad argument #1 to 'slots' (element #2: Slot expected, got number)");
  EXPECT_EQ(holder_->label, "kept");
  EXPECT_TRUE(holder_->slots.empty());
  // From here on object_ and holder_ must not be dereferenced; only the Lua global is used, and it
  // reports the destroyed object as an error.
  engine::Destroy(object_);
  engine_.Step();
  EXPECT_EQ(ErrorOf("return holder.label"), "t:1: calling 'label' on bad self (destroyed Holder)");
  EXPECT_EQ(ErrorOf("holder.count = 1"), "t:1: calling 'count' on bad self (destroyed Holder)");
}

}  // namespace
