// Scripts' tweens: the starters of tween/targets.h on the `Tween` class table, the handle's options as
// its members, and the easing curves as the `Ease` table.
//
// A starter takes its target as a scene object or a component: a component of the kind the tween moves
// is used as it is, otherwise the first one on the object (a fade or a colour takes the object's Image,
// else its Text). An object that lives but has no such component is a mistake of the script and raises a
// Lua error; a destroyed target (which arrives as nil) starts nothing, with the tween module's error
// line, and the handle is empty. The tweens themselves run as every tween does: on the engine's clock,
// ending with their target, with the owner a script gives them (SetOwner), or when killed.

#include <array>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <iterator>
#include <optional>
#include <string>

#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/slider.h"
#include "engine/text.h"
#include "lua/register.h"
#include "script/class.h"
#include "script/error.h"
#include "tween/ease.h"
#include "tween/targets.h"
#include "tween/tween.h"

namespace lua {

namespace {

// Ease's names, in the order of tween::Ease.
constexpr std::array<const char*, 10> kEaseNames = {"Linear",   "InSine",    "OutSine",   "InOutSine",
                                                    "InQuad",   "OutQuad",   "InOutQuad", "InCubic",
                                                    "OutCubic", "InOutCubic"};
static_assert(kEaseNames.size() == static_cast<std::size_t>(tween::Ease::InOutCubic) + 1,
              "a name for every ease");

// The class table `Ease` has no objects: it only names the curves.
struct EaseTable {};

// The first component of the object that `target` is or belongs to, of the first of the kinds Ts.
template <class... Ts>
engine::Component* ComponentOf(engine::Object& target) {
  if ((dynamic_cast<Ts*>(&target) || ...)) return static_cast<engine::Component*>(&target);
  engine::GameObject* object = dynamic_cast<engine::GameObject*>(&target);
  if (!object) object = static_cast<engine::Component&>(target).GetGameObject();
  engine::Component* found = nullptr;
  ((found = found ? found : object->GetComponent<Ts>()), ...);
  return found;
}

// The component of kind T for a starter, or none for a destroyed target; a Lua error when the target
// lives but has none.
template <class T>
engine::Ref<T> Target(engine::Object* target, const char* starter) {
  if (!target) return {};
  if (auto* found = ComponentOf<T>(*target)) return static_cast<T*>(found);
  throw script::Error(std::string("Tween.") + starter + ": the target has no " + std::string(T::kTypeName));
}

// A fade or a colour: the target's Image, else its Text.
template <class Start>
tween::Tween ImageOrText(engine::Object* target, const char* starter, Start start) {
  if (!target) return start(engine::Ref<engine::Image>());
  engine::Component* found = ComponentOf<engine::Image, engine::Text>(*target);
  if (auto* image = dynamic_cast<engine::Image*>(found)) return start(engine::Ref<engine::Image>(image));
  if (auto* text = dynamic_cast<engine::Text*>(found)) return start(engine::Ref<engine::Text>(text));
  throw script::Error(std::string("Tween.") + starter + ": the target has no Image or Text");
}

tween::Ease EaseOf(std::int32_t ease) {
  if (ease < 0 || ease >= static_cast<std::int32_t>(kEaseNames.size()))
    throw script::Error("unknown ease " + std::to_string(ease) + " (use a value of the Ease table)");
  return static_cast<tween::Ease>(ease);
}

}  // namespace

void BindTween() {
  {
    script::Class<EaseTable> ease("Ease");
    for (std::size_t i = 0; i < kEaseNames.size(); ++i)
      ease.StaticProperty(kEaseNames[i], [i] { return static_cast<std::int32_t>(i); });
  }

  using tween::Tween;
  script::Class<Tween>("Tween")
      .Static("MoveTo",
              [](engine::GameObject* object, glm::vec3 to, double duration, std::optional<bool> local) {
                return tween::MoveTo(object, to, duration,
                                     local.value_or(false) ? tween::Space::Local : tween::Space::World);
              })
      .Static("AnchorPosTo",
              [](engine::Object* target, float x, float y, double duration) {
                return tween::AnchorPosTo(Target<engine::RectTransform>(target, "AnchorPosTo"),
                                          glm::vec2(x, y), duration);
              })
      .Static("AnchorPosYTo",
              [](engine::Object* target, float y, double duration) {
                return tween::AnchorPosYTo(Target<engine::RectTransform>(target, "AnchorPosYTo"), y,
                                           duration);
              })
      .Static("FadeTo",
              [](engine::Object* target, float alpha, double duration) {
                return ImageOrText(target, "FadeTo",
                                   [&](auto component) { return tween::FadeTo(component, alpha, duration); });
              })
      .Static("ColorTo",
              [](engine::Object* target, float r, float g, float b, float a, double duration) {
                return ImageOrText(target, "ColorTo", [&](auto component) {
                  return tween::ColorTo(component, glm::vec4(r, g, b, a), duration);
                });
              })
      .Static("VolumeTo",
              [](engine::Object* target, float volume, double duration) {
                return tween::VolumeTo(Target<engine::AudioSource>(target, "VolumeTo"), volume, duration);
              })
      .Static("SliderValueTo",
              [](engine::Object* target, float value, double duration) {
                return tween::SliderValueTo(Target<engine::Slider>(target, "SliderValueTo"), value, duration);
              })
      .Static("TextTo",
              [](engine::Object* target, std::string content, double duration) {
                return tween::TextTo(Target<engine::Text>(target, "TextTo"), std::move(content), duration);
              })
      .Static("FloatTo",
              [](engine::Object* target, std::function<float()> get, std::function<void(float)> set, float to,
                 double duration) {
                if (!get || !set)
                  throw script::Error("Tween.FloatTo: a getter and a setter function are needed");
                return tween::FloatTo(target, std::move(get), std::move(set), to, duration);
              })
      .Static("Sequence", [](Tween first, Tween then) { return tween::Sequence(first, then); })
      .Static("ActiveCount", [] { return tween::ActiveCount(); })
      .Method("IsActive", &Tween::IsActive)
      .Method("SetEase", [](Tween& self, std::int32_t ease) { return self.SetEase(EaseOf(ease)); })
      .Method("SetDelay", [](Tween& self, double seconds) { return self.SetDelay(seconds); })
      .Method("SetSnapping", [](Tween& self, bool snapping) { return self.SetSnapping(snapping); })
      .Method(
          "OnComplete",
          [](Tween& self, std::function<void()> callback) { return self.OnComplete(std::move(callback)); })
      .Method("SetOwner", [](Tween& self, engine::Component* owner) { return self.SetOwner(owner); })
      .Method("Kill", &Tween::Kill);
}

}  // namespace lua
