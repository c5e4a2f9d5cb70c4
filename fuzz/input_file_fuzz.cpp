// Input files (client run --input): parsed whole; what parses is written line by line and parsed again to
// the same script, and played on an engine with a small scene for as many frames as it names (at most
// a hundred), so that presses reach a button, a slider and a scroll view.
#include <cstdlib>
#include <string>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/input_file.h"
#include "engine/rect_transform.h"
#include "engine/scroll_rect.h"
#include "engine/slider.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  std::string error;
  std::optional<engine::InputScript> script = engine::ParseInputScript(fuzz::Text(data, size), error);
  if (!script) return 0;
  // In frame order, each frame's clock before its events.
  std::string written;
  auto clock = script->clock.begin();
  for (const engine::TimedInput& input : script->events) {
    for (; clock != script->clock.end() && clock->first <= input.frame; ++clock)
      written += engine::ClockLine(clock->first, clock->second) + "\n";
    written += engine::InputLine(input) + "\n";
  }
  for (; clock != script->clock.end(); ++clock)
    written += engine::ClockLine(clock->first, clock->second) + "\n";
  std::optional<engine::InputScript> again = engine::ParseInputScript(written, error);
  if (!again || again->events != script->events || again->clock != script->clock) std::abort();

  engine::Engine engine;
  engine.UserInput().SetScreenSize({200, 100});
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  for (const char* name : {"Button", "Slider", "Scroll"}) {
    engine::GameObject* element = engine::GameObject::Create(name, canvas);
    auto* rect = element->AddComponent<engine::RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {-20, -20};
    element->AddComponent(name == std::string("Scroll") ? "ScrollRect" : name);
  }
  canvas->FindChild("Scroll")->GetComponent<engine::ScrollRect>()->content =
      engine::Ref<engine::RectTransform>(canvas->FindChild("Slider")->GetComponent<engine::RectTransform>());
  const std::uint64_t frames =
      script->events.empty() ? 1 : std::min<std::uint64_t>(script->events.back().frame, 100);
  engine::InputPlayer player(std::move(*script), engine);
  for (std::uint64_t frame = 0; frame < frames; ++frame)
    engine.Step();
  return 0;
}
