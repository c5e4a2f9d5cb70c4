/*
 * Binds field names to member pointers in the one shared ComponentRegistry, with a chain of Field
 * calls for each type. The strings are what scene files and templates spell, so changing one cuts
 * off files that use the old spelling, while renaming a member only changes the pointer here. A
 * member without a Field line is out of their reach.
 */
#include "engine/ui_registration.h"

#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/image.h"
#include "engine/mesh_renderer.h"
#include "engine/rect_transform.h"
#include "engine/registry_builder.h"
#include "engine/scroll_rect.h"
#include "engine/slider.h"
#include "engine/sorting_group.h"
#include "engine/text.h"

namespace engine {

void RegisterUiComponents() {
  auto& registry = ComponentRegistry::Instance();
  // The five geometry fields are those Anchoring::Of copies for layout: in a parent 800 wide,
  // anchors at 0.25 and 0.75 with a sizeDelta of -20 give a width of 400 - 20 = 380.
  registry.Register<RectTransform>()
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("raycastTarget", &RectTransform::raycastTarget);
  registry.Register<Text>()
      .Field("text", &Text::text)
      .Field("color", &Text::color)
      .Field("fontSize", &Text::fontSize);
  // The sprite comes from a texture at run time (SetTexture); files give colour and fill only.
  registry.Register<Image>().Field("color", &Image::color).Field("fillAmount", &Image::fillAmount);
  // A file's value is taken as written, without clamping or listeners, like SetValueWithoutNotify.
  registry.Register<Slider>()
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("value", &Slider::value_);
  registry.Register<Button>().Field("interactable", &Button::interactable);
  registry.RegisterStruct<Material>().Field("name", &Material::name).Field("color", &Material::color);
  registry.Register<MeshRenderer>().Field("materials", &MeshRenderer::materials);
  registry.Register<SortingGroup>().Field("sortingOrder", &SortingGroup::sortingOrder);
  registry.Register<ScrollRect>()
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("normalizedPosition", &ScrollRect::normalizedPosition)
      .Field("content", &ScrollRect::content);
  // As with the slider, "volume" names the data member volume_ itself, so a file's value passes
  // through no setter.
  registry.Register<AudioSource>()
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute)
      .Field("priority", &AudioSource::priority)
      .Field("volume", &AudioSource::volume_);
}

}  // namespace engine
