/*
 * Checks that registered components can be created from a type name, filled from JSON and written
 * back to equal JSON, and that instantiating an object copies their values. The first test drives
 * one table of types and fields through the registry, then reads a few values through typed
 * getters. The second copies an object and changes the copy to show that the two share no
 * materials. Both register the components before they make the engine and its objects.
 */
#include "engine/ui_registration.h"

#include <gtest/gtest.h>

#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/rect_transform.h"
#include "engine/register.h"
#include "engine/registry.h"
#include "engine/scene_io.h"
#include "engine/scroll_rect.h"
#include "engine/slider.h"

namespace {

using nlohmann::json;

// These elements hold no references, so a reader or writer is never asked to resolve one.
struct NoReferences : engine::SceneReader, engine::SceneWriter {
  // Resolving throws, so a field that unexpectedly asks for an object or text is noticed, while
  // the writing side answers null, the value expected for ScrollRect's content.
  engine::GameObject* ResolveObject(const json&) override { throw std::runtime_error("no references"); }
  engine::TextAssetRef ResolveText(const json&) override { throw std::runtime_error("no references"); }
  json ObjectRef(const engine::GameObject*) override { return nullptr; }
  json TextName(const engine::TextAssetRef&) override { return nullptr; }
};

TEST(UiRegistrationTest, EveryElementIsMadeByNameAndItsFieldsRoundTrip) {
  engine::RegisterComponents();
  engine::RegisterComponents();  // twice is harmless
  engine::Engine engine;
  auto& registry = engine::ComponentRegistry::Instance();
  NoReferences io;
  // The comparison covers the whole JSON object, so each entry must list every field its type
  // writes; a newly written field has to be added here. Fractions such as 0.25 and 0.5 are exact
  // in a float; 0.1 would come back slightly different and fail.
  const std::pair<std::string, json> cases[] = {
      {"RectTransform",
       {{"anchoredPosition", {10, -20}},
        {"sizeDelta", {300, 40}},
        {"anchorMin", {0, 0}},
        {"anchorMax", {1, 1}},
        {"pivot", {0, 1}},
        {"raycastTarget", false}}},
      {"Text", {{"text", "Loading..."}, {"color", {1, 0.5, 0, 1}}, {"fontSize", 22}}},
      {"Image", {{"color", {1, 1, 1, 0.5}}, {"fillAmount", 0.25}}},
      {"Slider", {{"minValue", 0}, {"maxValue", 100}, {"wholeNumbers", true}, {"value", 30}}},
      {"Button", {{"interactable", false}}},
      {"MeshRenderer",
       {{"materials",
         {{{"name", "Body"}, {"color", {1, 0, 0, 1}}}, {{"name", "Eyes"}, {"color", {0, 0, 0, 1}}}}}}},
      {"SortingGroup", {{"sortingOrder", 12}}},
      {"ScrollRect", {{"horizontal", false}, {"vertical", true}, {"normalizedPosition", {0, 0.5}}, {"content", nullptr}}},
      {"AudioSource",
       {{"loop", true}, {"playOnAwake", false}, {"mute", false}, {"priority", 100}, {"volume", 0.5}}},
  };
  auto* object = engine::GameObject::Create("ui");
  for (const auto& [type, fields] : cases) {
    engine::Component* component = object->AddComponent(type);
    ASSERT_NE(component, nullptr) << type;
    EXPECT_EQ(component->TypeName(), type);
    registry.ReadFields(*component, fields, io, "ui");
    EXPECT_EQ(registry.WriteFields(*component, io), fields) << type;
  }
  // Equal JSON alone does not show which member took a value, so a few are read from the
  // components themselves.
  EXPECT_EQ(object->GetComponent<engine::Slider>()->Value(), 30.0f);
  EXPECT_EQ(object->GetComponent<engine::AudioSource>()->Volume(), 0.5f);
  EXPECT_EQ(object->GetComponent<engine::MeshRenderer>()->materials[1],
            (engine::Material{"Eyes", {0, 0, 0, 1}}));
  EXPECT_EQ(object->GetComponent<engine::RectTransform>()->anchoredPosition, glm::vec2(10, -20));
}

TEST(UiRegistrationTest, ACopyOfAnObjectCarriesTheElementsValues) {
  engine::RegisterComponents();
  engine::Engine engine;
  auto* original = engine::GameObject::Create("Bar");
  auto* slider = original->AddComponent<engine::Slider>();
  // No range is set here, so 0.75 has to lie within the slider's default range to survive
  // SetValue.
  slider->SetValue(0.75f);
  original->AddComponent<engine::MeshRenderer>()->materials = {{"Skin", {0.5f, 0.5f, 0.5f, 1}}};
  auto* copy = engine::Instantiate(*original);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetComponent<engine::Slider>(), nullptr);
  EXPECT_EQ(copy->GetComponent<engine::Slider>()->Value(), 0.75f);
  EXPECT_EQ(copy->GetComponent<engine::MeshRenderer>()->materials,
            (std::vector<engine::Material>{{"Skin", {0.5f, 0.5f, 0.5f, 1}}}));
  // The copy's materials are its own.
  copy->GetComponent<engine::MeshRenderer>()->materials[0].color = {1, 0, 0, 1};
  // Only the copy was painted red; a shared material list would show that red here instead of the
  // grey.
  EXPECT_EQ(original->GetComponent<engine::MeshRenderer>()->materials[0].color,
            glm::vec4(0.5f, 0.5f, 0.5f, 1));
}

}  // namespace
