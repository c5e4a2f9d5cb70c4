// The UI elements are data holders; these tests cover the parts with behaviour: their events.

#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/callbacks.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/scroll_rect.h"
#include "engine/slider.h"

namespace {

using engine::Button;
using engine::Callbacks;
using engine::Engine;
using engine::GameObject;

// Changes made while an event runs: a removal takes effect at once, while an added listener waits
// for the next Invoke.
TEST(CallbacksTest, ListenersChangingTheListDuringAnEvent) {
  Callbacks<int> event;
  std::vector<std::string> heard;
  // Declared ahead of the first listener, which captures it by reference; the real id is filled in
  // below, before any Invoke reads it.
  Callbacks<int>::Id second = 0;
  event.AddListener([&](int v) {
    heard.push_back("first " + std::to_string(v));
    event.RemoveListener(second);  // not yet run: skipped
    event.AddListener([&](int w) { heard.push_back("added " + std::to_string(w)); });
  });
  second = event.AddListener([&](int v) { heard.push_back("second"); });
  event.Invoke(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"first 1"}));
  heard.clear();
  // The first listener runs again: its RemoveListener now gets an id that is already gone, which
  // must be harmless, and it adds another listener that waits. Only the one added during Invoke(1)
  // answers, so "added 2" appears once, not twice.
  event.Invoke(2);
  EXPECT_EQ(heard, (std::vector<std::string>{"first 2", "added 2"}));
  event.RemoveAllListeners();
  heard.clear();
  event.Invoke(3);
  EXPECT_TRUE(heard.empty());
}

TEST(ButtonTest, ClickRunsListenersOnlyWhenAPressWouldReachThem) {
  Engine engine;
  auto* object = GameObject::Create("OkButton");
  auto* button = object->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  EXPECT_TRUE(button->Click());
  button->interactable = false;
  EXPECT_FALSE(button->Click());
  button->interactable = true;
  object->SetActive(false);
  EXPECT_FALSE(button->Click());
  object->SetActive(true);
  button->SetEnabled(false);
  EXPECT_FALSE(button->Click());
  // Four clicks were tried; the three that returned false ran no listener.
  EXPECT_EQ(clicks, 1);
}

TEST(ButtonTest, AListenerMayDestroyTheButton) {
  Engine engine;
  auto* button = GameObject::Create("CloseBtn")->AddComponent<Button>();
  int after = 0;
  // The second listener must still run after this one, so Destroy may not free the button or its
  // listener list during the click.
  button->onClick.AddListener([&] { engine::Destroy(button->GetGameObject()); });
  button->onClick.AddListener([&] { ++after; });
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(after, 1);  // destruction is deferred to the end of the frame
  // The frame's end carries out the destruction, so `button` must not be used after this step.
  engine.Step();
  EXPECT_EQ(GameObject::Find("CloseBtn"), nullptr);
}

TEST(SliderTest, ValueIsClampedAndChangesAreReported) {
  Engine engine;
  auto* slider = GameObject::Create("Progress")->AddComponent<engine::Slider>();
  std::vector<float> heard;
  slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
  slider->SetValue(0.25f);
  slider->SetValue(0.25f);  // unchanged: not reported
  // Above the default maximum, so listeners hear the clamped 1.0, not 2.0.
  slider->SetValue(2.0f);
  slider->SetValueWithoutNotify(0.5f);
  EXPECT_EQ(heard, (std::vector<float>{0.25f, 1.0f}));
  EXPECT_EQ(slider->Value(), 0.5f);
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  // 6.6 lies within 0..10 and rounds to 7; the normalized value is then (7 - 0) / (10 - 0) = 0.7.
  slider->SetValue(6.6f);
  EXPECT_EQ(slider->Value(), 7.0f);
  EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.7f);
}

// Counts the drag ends that reach it as a handler on the object, without being added to onEndDrag.
struct DragListener : engine::Component, engine::EndDragHandler {
  ENGINE_COMPONENT(DragListener)
 public:
  void OnEndDrag() override { ++ends; }
  int ends = 0;
};

TEST(ScrollRectTest, EndDragReachesListenersAndHandlersOfTheObject) {
  Engine engine;
  auto* object = GameObject::Create("ScrollView");
  auto* view = object->AddComponent<engine::ScrollRect>();
  auto* handler = object->AddComponent<DragListener>();
  auto* disabled = object->AddComponent<DragListener>();
  disabled->SetEnabled(false);
  int callbacks = 0;
  view->onEndDrag.AddListener([&] { ++callbacks; });
  view->EndDrag();
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(handler->ends, 1);
  EXPECT_EQ(disabled->ends, 0);
  // With the object inactive, EndDrag reaches neither the callbacks nor the enabled handler, so
  // both counts stay at 1.
  object->SetActive(false);
  view->EndDrag();
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(handler->ends, 1);
}

TEST(ImageTest, ShowsAWholeTexture) {
  Engine engine;
  auto* image = GameObject::Create("Icon")->AddComponent<engine::Image>();
  // 4 x 2 pixels at four bytes each make the 32 bytes.
  auto texture = engine::Texture::Create("tex", 4, 2, std::vector<std::uint8_t>(32, 255));
  ASSERT_TRUE(image->SetTexture(texture));
  ASSERT_NE(image->sprite, nullptr);
  EXPECT_EQ(image->sprite->GetTexture(), texture);
  // SetTexture made a sprite that spans the full 4 x 2 texture, with its pivot at the centre.
  EXPECT_EQ(image->sprite->Rect(), (engine::SpriteRect{0, 0, 4, 2}));
  EXPECT_EQ(image->sprite->Pivot(), glm::vec2(0.5f));
  image->SetFillAmount(1.5f);
  EXPECT_EQ(image->FillAmount(), 1.0f);
}

}  // namespace
