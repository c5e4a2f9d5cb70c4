// Buttons, sliders and presses as scripts see them: their events' listeners (added, removed, raising,
// outliving their script), a press that reaches a script through the input queue, and LongPress fed by
// pointer presses.

#include <gmock/gmock.h>

#include "engine/button.h"
#include "engine/input.h"
#include "engine/rect_transform.h"
#include "engine/slider.h"
#include "host_fixture.h"

namespace {

using lua::testing::HostTest;
using ::testing::ElementsAre;
using ::testing::StartsWith;

class UiControlsTest : public HostTest {
 protected:
  UiControlsTest() {
    canvas_->AddComponent<engine::RectTransform>();
    engine_->UserInput().SetScreenSize({200, 100});
    engine::GameObject* object = engine::GameObject::Create("Start", canvas_);
    auto* rect = object->AddComponent<engine::RectTransform>();
    rect->anchorMin = rect->anchorMax = rect->pivot = {0, 0};
    rect->anchoredPosition = {20, 10};
    rect->sizeDelta = {100, 40};
    button_ = object->AddComponent<engine::Button>();
  }
  engine::GameObject* canvas_ = engine::GameObject::Create("Canvas");
  engine::Button* button_ = nullptr;
};

TEST_F(UiControlsTest, ListenersAreAddedRemovedAndARaisingOneDoesNotStopTheOthers) {
  Add<lua::LuaBehaviour>("Menu", R"(
    local button = GameObject.Find('Canvas/Start'):GetComponent('Button')
    local function first() note('first') end
    button.onClick:AddListener(first)
    button.onClick:AddListener(function() error('broken listener', 0) end)
    button.onClick:AddListener(function() note('third', button.interactable) end)
    assert(button:Click())
    button.onClick:RemoveListener(first)
    button:Click()
    button.onClick:RemoveAllListeners()
    button:Click()
    button.interactable = false
    note('clicked', button:Click())
  )");
  EXPECT_THAT(Journal(), ElementsAre("first", "third true", "third true", "clicked false"));
  EXPECT_THAT(Errors(), ElementsAre(StartsWith("broken listener\nstack traceback:"),
                                    StartsWith("broken listener\nstack traceback:")));
  EXPECT_FALSE(button_->interactable);
}

TEST_F(UiControlsTest, AListenerDiesWithItsScriptsObject) {
  auto* menu = Add<lua::LuaBehaviour>("Menu", R"(
    GameObject.Find('Canvas/Start'):GetComponent('Button').onClick:AddListener(function() note('menu') end)
  )");
  Add<lua::LuaBehaviour>("Other", R"(
    GameObject.Find('Canvas/Start'):GetComponent('Button').onClick:AddListener(function() note('other') end)
  )");
  button_->Click();
  engine::Destroy(menu->GetGameObject());
  engine_->Step();
  button_->Click();
  EXPECT_THAT(Journal(), ElementsAre("menu", "other", "other"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(UiControlsTest, AScriptLearnsWhereItsElementWasPressed) {
  Add<lua::LuaBehaviour>("Map", R"(
    local button = GameObject.Find('Canvas/Start'):GetComponent('Button')
    button.onClick:AddListener(function()
      local at = button.pressPosition
      note('pressed at', at.x, at.y)
    end)
  )");
  engine_->UserInput().QueueTap({50, 30});
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("pressed at 30.0 20.0"));
}

TEST_F(UiControlsTest, ASliderFromAScript) {
  auto* slider = engine::GameObject::Create("Volume")->AddComponent<engine::Slider>();
  slider->maxValue = 10;
  Add<lua::LuaBehaviour>("Menu", R"(
    local volume = GameObject.Find('Volume'):GetComponent('Slider')
    volume.wholeNumbers = true
    volume.onValueChanged:AddListener(function(value) note('value', value) end)
    volume.value = 3.6
    volume.value = 42
    volume:SetValueWithoutNotify(1)
    note(volume.value, volume.minValue, volume.maxValue, volume.normalizedValue)
  )");
  EXPECT_THAT(Journal(), ElementsAre("value 4.0", "value 10.0", "1.0 0.0 10.0 0.10000000149012"));
}

TEST_F(UiControlsTest, PointerPressesDriveALongPressOnTheirElement) {
  // Over the whole button, and drawn after it: the press finds the long press, not the button.
  auto* press = Add<lua::LongPress>(
      "Hold", "function onLongPress() note('long press') end",
      [](lua::LongPress& p) {
        auto* rect = p.GetGameObject()->AddComponent<engine::RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
      },
      button_->GetGameObject());
  auto& input = engine_->UserInput();
  input.Queue({engine::InputKind::Down, 0, {30, 20}});
  engine_->Step(0.5);
  EXPECT_TRUE(press->isStart);
  input.Queue({engine::InputKind::Cancel, 0, {30, 20}});
  engine_->Step(0.5);
  EXPECT_FALSE(press->isStart);
  EXPECT_TRUE(capture_.Contains(engine::LogLevel::Info, "长按取消"));
  input.Queue({engine::InputKind::Down, 0, {30, 20}});
  StepUntil(engine_->Time() + 3.0);
  EXPECT_THAT(Journal(), ElementsAre("long press"));
}

}  // namespace
