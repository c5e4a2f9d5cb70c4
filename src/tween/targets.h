#pragma once
// The starters: one function per kind of value a tween moves. Each starts a tween at once on the current
// engine (see tween/tween.h) from the target's value when the tween begins to `to` over `duration` game
// seconds, with the default ease, no delay and no snapping; the returned handle sets the rest:
//
//   tween::AnchorPosTo(rect, {0, 40}, 0.3).SetEase(tween::Ease::OutSine).SetDelay(0.1).SetOwner(this);
//
// An empty or destroyed target starts nothing: an error line names the starter and the handle is empty.

#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/slider.h"
#include "engine/text.h"
#include "tween/tween.h"

namespace tween {

enum class Space { World, Local };

// The object's transform position, in world space (through its parents) or local to its parent.
Tween MoveTo(engine::Ref<engine::GameObject> object, glm::vec3 to, double duration,
             Space space = Space::World);
// The anchored position of an interface rectangle, or only its y.
Tween AnchorPosTo(engine::Ref<engine::RectTransform> rect, glm::vec2 to, double duration);
Tween AnchorPosYTo(engine::Ref<engine::RectTransform> rect, float y, double duration);
// The alpha of the colour alone, or the whole colour (RGBA).
Tween FadeTo(engine::Ref<engine::Image> image, float alpha, double duration);
Tween FadeTo(engine::Ref<engine::Text> text, float alpha, double duration);
Tween ColorTo(engine::Ref<engine::Image> image, glm::vec4 color, double duration);
Tween ColorTo(engine::Ref<engine::Text> text, glm::vec4 color, double duration);
// The source's volume (clamped to 0..1 by the source).
Tween VolumeTo(engine::Ref<engine::AudioSource> source, float volume, double duration);
// The slider's value, set as a user would (clamped; the slider's listeners hear each change).
Tween SliderValueTo(engine::Ref<engine::Slider> slider, float value, double duration);
// Writes `content` over the text's current one, character by character: at each frame the text shows
// the first round(e * n) visible characters of `content` (n of them, e the eased share of the way),
// followed by the rest of the old text from that position on; an old text longer than `content` loses
// its surplus tail at the same pace. Rich-text tags count no room and are never cut (tween/rich_text.h).
// At the end the text is exactly `content`.
Tween TextTo(engine::Ref<engine::Text> text, std::string content, double duration);
// Any float of `target` through a getter and a setter, which are called only while `target` lives.
Tween FloatTo(engine::Ref<engine::Object> target, std::function<float()> get, std::function<void(float)> set,
              float to, double duration);

}  // namespace tween
