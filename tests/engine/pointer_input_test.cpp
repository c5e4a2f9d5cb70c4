// Presses through the engine's input queue: what the hit test finds (the one layout the renderer draws
// from), what each control does with a press, and where in the frame the press arrives.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/scroll_rect.h"
#include "engine/slider.h"
#include "engine/sorting_group.h"

namespace {

using engine::Button;
using engine::Engine;
using engine::GameObject;
using engine::InputKind;

// A screen of 200×100 canvas units whose canvas holds the elements.
struct Screen {
  // Declared before canvas, because members are built in this order: the engine exists by the time
  // GameObject::Create, which isn't passed one, runs for canvas.
  Engine engine;
  GameObject* canvas = GameObject::Create("Canvas");
  std::vector<std::string> clicks;

  Screen() {
    canvas->AddComponent<engine::RectTransform>();
    engine.UserInput().SetScreenSize({200, 100});
  }
  // An element with its lower-left corner at `at` (canvas units) and `size`.
  GameObject* Element(const std::string& name, glm::vec2 at, glm::vec2 size, GameObject* parent = nullptr) {
    GameObject* object = GameObject::Create(name, parent ? parent : canvas);
    auto* rect = object->AddComponent<engine::RectTransform>();
    // With both anchors and the pivot at the lower-left corner, anchoredPosition is the distance
    // from the parent's corner and sizeDelta is the size itself. At {50, 30} with size {100, 50}
    // an element of the canvas covers 50..150 × 30..80.
    rect->anchorMin = rect->anchorMax = rect->pivot = {0, 0};
    rect->anchoredPosition = at;
    rect->sizeDelta = size;
    return object;
  }
  Button* ButtonAt(const std::string& name, glm::vec2 at, glm::vec2 size, GameObject* parent = nullptr) {
    auto* button = Element(name, at, size, parent)->AddComponent<Button>();
    // The listener keeps this Screen's address, so the Screen must stay where it is while its
    // buttons can click.
    button->onClick.AddListener([this, name] { clicks.push_back(name); });
    return button;
  }
  // Queues without stepping: nothing reaches an element until the engine steps, so a test can put
  // several events into one frame.
  void Send(InputKind kind, glm::vec2 at, int pointer = 0) { engine.UserInput().Queue({kind, pointer, at}); }
  // Queues a full tap and runs one frame, so its clicks are recorded on return. Events sent
  // earlier and still waiting go into the same frame.
  void Tap(glm::vec2 at) {
    engine.UserInput().QueueTap(at);
    engine.Step();
  }
};

TEST(PointerInputTest, APressGoesToTheTopMostElementThatTakesIt) {
  struct Case {
    const char* what;
    void (*arrange)(Screen&, Button& below, Button& above);
    std::vector<std::string> clicks;
  };
  const Case cases[] = {
      {"the later sibling lies on top", [](Screen&, Button&, Button&) {}, {"above"}},
      {"a sorting group lifts the earlier one",
       [](Screen&, Button& below, Button&) {
         below.GetGameObject()->AddComponent<engine::SortingGroup>()->sortingOrder = 1;
       },
       {"below"}},
      {"an inactive element is not hit",
       [](Screen&, Button&, Button& above) { above.GetGameObject()->SetActive(false); },
       {"below"}},
      {"a disabled button still takes the press, and does nothing",
       [](Screen&, Button&, Button& above) { above.SetEnabled(false); },
       {}},
      {"a button that is not interactable swallows the press",
       [](Screen&, Button&, Button& above) { above.interactable = false; },
       {}},
      {"an element that opts out lets the press through",
       [](Screen&, Button&, Button& above) {
         above.GetGameObject()->GetComponent<engine::RectTransform>()->raycastTarget = false;
       },
       {"below"}},
      {"an overlay without a handler swallows the press",
       [](Screen& screen, Button&, Button&) {
         // Added last, so it lies above both buttons. Neither it nor the canvas that holds it has
         // a handler, so the press ends there instead of falling through to the buttons.
         screen.Element("overlay", {0, 0}, {200, 100});
       },
       {}},
      {"an overlay that opts out does not",
       [](Screen& screen, Button&, Button&) {
         screen.Element("overlay", {0, 0}, {200, 100})->GetComponent<engine::RectTransform>()->raycastTarget =
             false;
       },
       {"above"}},
  };
  for (const Case& c : cases) {
    // A new Screen for each case, so no arrangement or click carries over. The buttons cover
    // 10..110 × 10..60 and 50..150 × 30..80, so the tap at {60, 40} lies in both.
    Screen screen;
    Button* below = screen.ButtonAt("below", {10, 10}, {100, 50});
    Button* above = screen.ButtonAt("above", {50, 30}, {100, 50});
    c.arrange(screen, *below, *above);
    screen.Tap({60, 40});  // on both
    EXPECT_EQ(screen.clicks, c.clicks) << c.what;
  }
}

TEST(PointerInputTest, APressOnAChildReachesTheNearestHandlerAboveIt) {
  Screen screen;
  Button* button = screen.ButtonAt("button", {20, 20}, {80, 40});
  // Placed from the button's corner, so on screen the label covers 20..60 × 20..40.
  screen.Element("label", {0, 0}, {40, 20}, button->GetGameObject());
  screen.Tap({30, 30});  // on the label, inside the button
  EXPECT_EQ(screen.clicks, std::vector<std::string>{"button"});
  EXPECT_EQ(button->pressPosition, glm::vec2(10, 10));  // the button's own coordinates
}

TEST(PointerInputTest, AReleaseOutsideThePressedElementDoesNotClick) {
  Screen screen;
  screen.ButtonAt("a", {0, 0}, {50, 50});
  screen.ButtonAt("b", {100, 0}, {50, 50});
  // All three events wait for one frame. A click needs press and release on the same element: a
  // misses the release, and b misses the press.
  screen.Send(InputKind::Down, {10, 10});
  screen.Send(InputKind::Move, {120, 10});
  screen.Send(InputKind::Up, {120, 10});  // on b, which was not pressed
  screen.engine.Step();
  EXPECT_TRUE(screen.clicks.empty());
  screen.Send(InputKind::Down, {10, 10});
  screen.Send(InputKind::Move, {120, 10});
  screen.Send(InputKind::Move, {20, 20});  // back on a before the release
  screen.Send(InputKind::Up, {20, 20});
  screen.Send(InputKind::Down, {110, 10});
  screen.Send(InputKind::Cancel, {110, 10});  // taken away: no click
  screen.engine.Step();
  EXPECT_EQ(screen.clicks, std::vector<std::string>{"a"});
  EXPECT_EQ(screen.engine.UserInput().PressCount(), 0u);
}

TEST(PointerInputTest, TwoPointersPressTwoButtonsAtOnce) {
  Screen screen;
  screen.ButtonAt("left", {0, 0}, {50, 50});
  screen.ButtonAt("right", {100, 0}, {50, 50});
  screen.Send(InputKind::Down, {10, 10}, 0);
  screen.Send(InputKind::Down, {110, 10}, 1);
  screen.engine.Step();
  EXPECT_EQ(screen.engine.UserInput().PressCount(), 2u);
  screen.Send(InputKind::Up, {110, 10}, 1);
  screen.Send(InputKind::Move, {60, 10}, 0);  // pointer 0 wanders off and is released there
  screen.Send(InputKind::Up, {60, 10}, 0);
  screen.engine.Step();
  EXPECT_EQ(screen.clicks, (std::vector<std::string>{"right"}));
  screen.Send(InputKind::Down, {10, 10}, 0);
  screen.Send(InputKind::Up, {10, 10}, 0);
  screen.engine.Step();
  EXPECT_EQ(screen.clicks, (std::vector<std::string>{"right", "left"}));
}

TEST(PointerInputTest, AListenerThatDestroysItsOwnButton) {
  Screen screen;
  Button* below = screen.ButtonAt("below", {0, 0}, {100, 100});
  // Same place and size as the first button, but created later and so on top; the first tap can't
  // reach the one underneath.
  Button* button = screen.ButtonAt("button", {0, 0}, {100, 100});
  int later = 0;
  // Runs second, after the listener ButtonAt added, so the name is already recorded when Destroy
  // is called.
  button->onClick.AddListener([button] { engine::Destroy(button->GetGameObject()); });
  button->onClick.AddListener([&later] { ++later; });  // still runs: the button lives to the frame's end
  screen.Tap({50, 50});
  EXPECT_EQ(screen.clicks, std::vector<std::string>{"button"});
  EXPECT_EQ(later, 1);
  screen.Tap({50, 50});  // the button is gone: the press finds the one below
  EXPECT_EQ(screen.clicks, (std::vector<std::string>{"button", "below"}));
  (void)below;
}

// Logs its updates into a list shared with a click listener, so the order of the two shows. heard
// has no null check and must be set before the first frame.
class Watcher : public engine::Component {
  ENGINE_COMPONENT(Watcher)
 public:
  std::vector<std::string>* heard = nullptr;
  void Update() override { heard->push_back("update"); }
};

TEST(PointerInputTest, PressesArriveBeforeTheUpdatePhaseOfTheirFrame) {
  Screen screen;
  std::vector<std::string> heard;
  screen.canvas->AddComponent<Watcher>()->heard = &heard;
  screen.ButtonAt("b", {0, 0}, {10, 10})->onClick.AddListener([&heard] { heard.push_back("click"); });
  // A frame without a press runs before the list is cleared, so what is compared comes from the
  // tap's frame alone.
  screen.engine.Step();
  heard.clear();
  screen.Tap({5, 5});
  EXPECT_EQ(heard, (std::vector<std::string>{"click", "update"}));
}

TEST(PointerInputTest, TapOnFindsTheElementWhereItIsDrawn) {
  Screen screen;
  GameObject* panel = screen.Element("panel", {100, 0}, {100, 100});
  panel->GetTransform().SetLocalScale({0.5f, 0.5f, 1});  // about its pivot, the lower-left corner
  Button* button = screen.ButtonAt("button", {50, 50}, {50, 50}, panel);  // on screen: 125..150 × 25..50
  // Without a given point, the tap goes to the element's middle: {25, 25} in its own units, which
  // is {137.5, 37.5} on screen.
  EXPECT_TRUE(screen.engine.UserInput().QueueTapOn(*button->GetGameObject()));
  screen.engine.Step();
  EXPECT_EQ(screen.clicks, std::vector<std::string>{"button"});
  EXPECT_EQ(button->pressPosition, glm::vec2(25, 25));  // its middle, in its own units
  screen.Tap({160, 60});                                // where it would be unscaled
  EXPECT_EQ(screen.clicks.size(), 1u);
  // {10, 40} in the button is {60, 90} in the panel; halved by the scale and moved right by 100,
  // that is {130, 45} on screen.
  EXPECT_TRUE(screen.engine.UserInput().QueueTapOn(*button->GetGameObject(), glm::vec2(10, 40)));
  screen.engine.Step();
  EXPECT_EQ(screen.clicks.size(), 2u);
  EXPECT_EQ(button->pressPosition, glm::vec2(10, 40));  // a point of its own, where asked
  panel->SetActive(false);
  EXPECT_FALSE(screen.engine.UserInput().QueueTapOn(*button->GetGameObject()));
}

TEST(PointerInputTest, ASliderFollowsTheDrag) {
  Screen screen;
  auto* slider = screen.Element("slider", {50, 0}, {100, 20})->AddComponent<engine::Slider>();
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  std::vector<float> heard;
  slider->onValueChanged.AddListener([&heard](float value) { heard.push_back(value); });
  // The slider spans x 50 to 150 for values 0 to 10, so x 80 gives (80 - 50) / 100 × 10 = 3, x 100
  // gives 5, and 190 is held at 10. The release at the same place adds no report.
  screen.Send(InputKind::Down, {80, 10});
  screen.Send(InputKind::Move, {100, 15});
  screen.Send(InputKind::Move, {190, 90});  // off the slider: it holds the maximum
  screen.Send(InputKind::Up, {190, 90});
  screen.Send(InputKind::Move, {50, 10});  // no press: nothing
  screen.engine.Step();
  EXPECT_EQ(heard, (std::vector<float>{3, 5, 10}));
}

TEST(PointerInputTest, AScrollViewDragsItsContentAndEndsTheDragOnRelease) {
  Screen screen;
  GameObject* view = screen.Element("view", {0, 0}, {100, 100});
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  scroll->horizontal = false;
  GameObject* content = screen.Element("content", {0, 0}, {100, 300}, view);
  scroll->content = engine::Ref<engine::RectTransform>(content->GetComponent<engine::RectTransform>());
  int ended = 0;
  scroll->onEndDrag.AddListener([&ended] { ++ended; });
  screen.Send(InputKind::Down, {50, 50});  // on the content, which has no handler: the view takes it
  screen.Send(InputKind::Move, {60, 70});
  screen.Send(InputKind::Move, {70, 90});
  screen.engine.Step();
  // From {50, 50} to {70, 90} the pointer moved by {20, 40}. With horizontal off x stays 0, and
  // the content takes the whole 40 upwards, counted from the press and not from the first move.
  EXPECT_EQ(content->GetComponent<engine::RectTransform>()->anchoredPosition, glm::vec2(0, 40));
  EXPECT_EQ(ended, 0);
  // The release waits in the queue until Tap steps, so the end of the drag and the whole tap fall
  // in one frame; the count of 1 shows that the tap added none.
  screen.Send(InputKind::Up, {70, 90});
  screen.Tap({50, 50});  // a tap is no drag
  EXPECT_EQ(ended, 1);
}

TEST(PointerInputTest, EventsQueuedFromAnotherThreadArriveOnTheMainThreadInOrder) {
  Screen screen;
  screen.ButtonAt("b", {0, 0}, {10, 10});
  const std::thread::id main = std::this_thread::get_id();
  bool elsewhere = false;
  screen.engine.UserInput().OnBack().AddListener(
      [&] { elsewhere = elsewhere || std::this_thread::get_id() != main; });
  std::thread worker([&screen] {
    for (int i = 0; i < 200; ++i) {
      screen.engine.UserInput().QueueTap({5, 5});
      screen.engine.UserInput().Queue({InputKind::Back});
    }
  });
  // These frames can run while the worker is still queueing, so how many events each finds isn't
  // fixed. The step after join takes what is left, and the counts are checked after that.
  for (int frame = 0; frame < 20; ++frame)
    screen.engine.Step();
  worker.join();
  screen.engine.Step();
  EXPECT_EQ(screen.clicks.size(), 200u);
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(screen.engine.UserInput().PressCount(), 0u);
}

TEST(PointerInputTest, AFloodOfEventsIsBoundedAndSaysSo) {
  Screen screen;
  std::size_t backs = 0;
  screen.engine.UserInput().OnBack().AddListener([&] { ++backs; });
  engine::LogCapture log;
  for (std::size_t i = 0; i < engine::Input::kMaxQueued + 3; ++i)
    screen.engine.UserInput().Queue({InputKind::Back});
  screen.engine.Step();
  EXPECT_EQ(backs, engine::Input::kMaxQueued);
  // One warning covers all three dropped events. The text spells out 4096, so changing kMaxQueued
  // means changing it here.
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
            std::vector<std::string>{
                "input: 3 of the events for one frame dropped: at most 4096 wait for a frame"});
  // The step emptied the full queue, so the next event is accepted again.
  screen.engine.UserInput().Queue({InputKind::Back});
  screen.engine.Step();
  EXPECT_EQ(backs, engine::Input::kMaxQueued + 1);
}

TEST(PointerInputTest, PauseResumeAndBackReachTheirListeners) {
  Screen screen;
  std::vector<std::string> heard;
  // Pause and resume share one listener, told apart by its bool. All three events go into one
  // frame and must be heard in the order queued.
  screen.engine.UserInput().OnPause().AddListener(
      [&heard](bool paused) { heard.push_back(paused ? "pause" : "resume"); });
  screen.engine.UserInput().OnBack().AddListener([&heard] { heard.push_back("back"); });
  for (InputKind kind : {InputKind::Pause, InputKind::Resume, InputKind::Back})
    screen.engine.UserInput().Queue({kind});
  screen.engine.Step();
  EXPECT_EQ(heard, (std::vector<std::string>{"pause", "resume", "back"}));
}

}  // namespace
