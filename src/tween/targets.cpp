/*
 * Turns a request to move one value of an engine object into a tween step and queues it on the
 * current engine's runner. An alpha or an anchored y becomes a FloatField, whose address the
 * runner writes through; the other values get a track, whose Begin reads the start value and whose
 * Apply then writes each frame's value. Both kinds pass through Launch, which refuses a dead
 * target or a lacking engine before anything is queued. Begin has to come before Apply, an order
 * the runner keeps.
 */
#include "tween/targets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/log.h"
#include "tween/rich_text.h"
#include "tween/runner.h"
#include "tween/track.h"

namespace tween {

namespace {

// Starts `what` (a track or a field) on the current engine, or explains why nothing starts.
template <class Target, class What>
Tween Launch(std::string_view starter, const engine::Ref<Target>& target, double duration, What what) {
  // Checked before the runner is asked for, so that a dead target does not make a runner and its
  // frame service for nothing.
  if (!Live(target)) {
    engine::log::Error("tween: {} has no target (it is empty or destroyed); nothing is tweened", starter);
    return {};
  }
  Runner* runner = Runner::ForCurrentEngine(true);
  if (!runner) {
    engine::log::Error("tween: {} needs a running engine; nothing is tweened", starter);
    return {};
  }
  // The type of `what` picks the overload: a unique_ptr to a concrete track converts to one to
  // Track, a FloatField goes to the field form.
  return runner->Start(std::move(what), duration);
}

// Get and Set are template arguments, so each pair makes its own track type and is called
// directly, without a std::function.
template <class Target, class Value, auto Get, auto Set>
Tween StartProperty(std::string_view starter, engine::Ref<Target> target, Value to, double duration) {
  return Launch(starter, target, duration,
                std::make_unique<PropertyTrack<Target, Value, Get, Set>>(target, to));
}

// A float field of a Target, which the runner writes itself.
template <class Target, auto Member>
Tween StartField(std::string_view starter, engine::Ref<Target> target, float to, double duration) {
  // The Ref is kept as one to Object, and LocateField casts it back with a static_cast: its Target
  // has to be the type of the Ref given here.
  return Launch(starter, target, duration, FloatField{target, &LocateField<Target, Member>, to});
}

constexpr auto kWorldPosition = [](engine::GameObject& o) { return o.GetTransform().Position(); };
constexpr auto kSetWorldPosition = [](engine::GameObject& o, glm::vec3 v) {
  o.GetTransform().SetPosition(v);
};
constexpr auto kLocalPosition = [](engine::GameObject& o) { return o.GetTransform().LocalPosition(); };
constexpr auto kSetLocalPosition = [](engine::GameObject& o, glm::vec3 v) {
  o.GetTransform().SetLocalPosition(v);
};
constexpr auto kAnchored = [](engine::RectTransform& r) { return r.anchoredPosition; };
constexpr auto kSetAnchored = [](engine::RectTransform& r, glm::vec2 v) { r.anchoredPosition = v; };
// Has to return a reference into the component: LocateField takes its address and the runner
// writes through it on later frames.
constexpr auto kAnchoredY = [](engine::RectTransform& r) -> float& { return r.anchoredPosition.y; };
template <class T>
constexpr auto kColor = [](T& c) { return c.color; };
template <class T>
constexpr auto kSetColor = [](T& c, glm::vec4 v) { c.color = v; };
template <class T>
constexpr auto kAlpha = [](T& c) -> float& { return c.color.a; };
// Volume and slider value go through their setters, so they need a track even though they are
// single floats.
constexpr auto kVolume = [](engine::AudioSource& s) { return s.Volume(); };
constexpr auto kSetVolume = [](engine::AudioSource& s, float v) { s.SetVolume(v); };
constexpr auto kSliderValue = [](engine::Slider& s) { return s.Value(); };
constexpr auto kSetSliderValue = [](engine::Slider& s, float v) { s.SetValue(v); };

class TextTrack final : public Track {
 public:
  // Members are initialised in the order they are declared, so content_ has to stay above to_,
  // which parses it after the move.
  TextTrack(engine::Ref<engine::Text> target, std::string content)
      : target_(target), content_(std::move(content)), to_(content_) {}

  bool Begin() override {
    engine::Text* text = target_.Get();
    if (!text) return false;
    // Built in place because a RichText can be neither copied nor moved. It parses a copy of the
    // old text, so the writes in Apply do not disturb it.
    from_.emplace(text->text);
    return true;
  }
  bool Apply(float eased, bool end) override {
    engine::Text* text = target_.Get();
    if (!text) return false;
    // The raw string rather than a full slice, which would drop tags after the last character:
    // "a<b></b>" would come out as "a".
    if (end) {
      text->text = content_;
      return true;
    }
    const auto written = Count(eased, to_.Length());
    // Compared first because the lengths are unsigned: 2 - 4 would wrap to a huge surplus.
    const std::size_t surplus = from_->Length() > to_.Length() ? from_->Length() - to_.Length() : 0;
    // From "abcdef" to "xyz" at 0.5, written is 2 (1.5 rounded up), surplus 3 and oldEnd 6 - 2 =
    // 4, which shows "xycd". From "ab" to "wxyz" at 0.75, written is 3 and has passed the old end,
    // so oldEnd is 3 and no old text is left.
    const std::size_t oldEnd = std::max(written, from_->Length() - Count(eased, surplus));
    // Saves building two slices when neither count moved. The SIZE_MAX starting values match no
    // real count, so the first write goes through. Text set from elsewhere meanwhile stays until a
    // count changes or the step ends.
    if (written == lastWritten_ && oldEnd == lastOldEnd_) return true;  // nothing new to show this frame
    lastWritten_ = written;
    lastOldEnd_ = oldEnd;
    // Each slice closes its own tags, so the new text's markup does not spill into the old tail:
    // "new" over "<b>old</b>" with one character written gives "n<b>ld</b>".
    text->text = to_.Slice(0, written) + from_->Slice(written, oldEnd);
    return true;
  }

 private:
  static std::size_t Count(float eased, std::size_t total) {
    return static_cast<std::size_t>(std::lround(static_cast<double>(eased) * static_cast<double>(total)));
  }

  LiveTarget<engine::Text> target_;
  std::string content_;
  RichText to_;
  std::optional<RichText> from_;
  std::size_t lastWritten_ = SIZE_MAX, lastOldEnd_ = SIZE_MAX;
};

class FloatTrack final : public Track {
 public:
  FloatTrack(engine::Ref<engine::Object> target, std::function<float()> get, std::function<void(float)> set,
             float to)
      : target_(target), get_(std::move(get)), set_(std::move(set)), to_(to) {}

  bool Begin() override {
    if (!target_.Get()) return false;
    // The getter runs once per step; later frames work from from_, so changes made to the value
    // elsewhere are overwritten, not added to.
    from_ = get_();
    return true;
  }
  bool Apply(float eased, bool end) override {
    if (!target_.Get()) return false;
    const float value = end ? to_ : Between(from_, to_, eased);
    // Snapping rounds the end value too: a tween to 2.5 finishes on 3.
    set_(snapping ? Snapped(value) : value);
    return true;
  }

 private:
  LiveTarget<engine::Object> target_;
  std::function<float()> get_;
  std::function<void(float)> set_;
  float from_ = 0;
  float to_;
};

}  // namespace

Tween MoveTo(engine::Ref<engine::GameObject> object, glm::vec3 to, double duration, Space space) {
  if (space == Space::World)
    return StartProperty<engine::GameObject, glm::vec3, kWorldPosition, kSetWorldPosition>("MoveTo", object,
                                                                                           to, duration);
  return StartProperty<engine::GameObject, glm::vec3, kLocalPosition, kSetLocalPosition>("MoveTo", object, to,
                                                                                         duration);
}

Tween AnchorPosTo(engine::Ref<engine::RectTransform> rect, glm::vec2 to, double duration) {
  return StartProperty<engine::RectTransform, glm::vec2, kAnchored, kSetAnchored>("AnchorPosTo", rect, to,
                                                                                  duration);
}

// Writes y alone, so x is free for something else to move meanwhile, whereas AnchorPosTo writes
// both on every frame.
Tween AnchorPosYTo(engine::Ref<engine::RectTransform> rect, float y, double duration) {
  return StartField<engine::RectTransform, kAnchoredY>("AnchorPosYTo", rect, y, duration);
}

Tween FadeTo(engine::Ref<engine::Image> image, float alpha, double duration) {
  return StartField<engine::Image, kAlpha<engine::Image>>("FadeTo", image, alpha, duration);
}

Tween FadeTo(engine::Ref<engine::Text> text, float alpha, double duration) {
  return StartField<engine::Text, kAlpha<engine::Text>>("FadeTo", text, alpha, duration);
}

// Writes alpha along with the rest, so it competes with a FadeTo running on the same image.
Tween ColorTo(engine::Ref<engine::Image> image, glm::vec4 color, double duration) {
  return StartProperty<engine::Image, glm::vec4, kColor<engine::Image>, kSetColor<engine::Image>>(
      "ColorTo", image, color, duration);
}

Tween ColorTo(engine::Ref<engine::Text> text, glm::vec4 color, double duration) {
  return StartProperty<engine::Text, glm::vec4, kColor<engine::Text>, kSetColor<engine::Text>>(
      "ColorTo", text, color, duration);
}

Tween VolumeTo(engine::Ref<engine::AudioSource> source, float volume, double duration) {
  return StartProperty<engine::AudioSource, float, kVolume, kSetVolume>("VolumeTo", source, volume, duration);
}

Tween SliderValueTo(engine::Ref<engine::Slider> slider, float value, double duration) {
  return StartProperty<engine::Slider, float, kSliderValue, kSetSliderValue>("SliderValueTo", slider, value,
                                                                             duration);
}

Tween TextTo(engine::Ref<engine::Text> text, std::string content, double duration) {
  // The track is built, and `content` parsed, before Launch looks at the target; if Launch
  // refuses, the track is destroyed with its argument.
  return Launch("TextTo", text, duration, std::make_unique<TextTrack>(text, std::move(content)));
}

Tween FloatTo(engine::Ref<engine::Object> target, std::function<float()> get, std::function<void(float)> set,
              float to, double duration) {
  // Calling an empty std::function throws, which would otherwise show only once the step begins,
  // after its delay.
  if (!get || !set) {
    engine::log::Error("tween: FloatTo needs a getter and a setter; nothing is tweened");
    return {};
  }
  return Launch("FloatTo", target, duration,
                std::make_unique<FloatTrack>(target, std::move(get), std::move(set), to));
}

}  // namespace tween
