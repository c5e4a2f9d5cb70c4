// Scene and template documents: built into a fresh engine, stepped a few frames, torn down. Whatever the
// text, the client logs what it skips and goes on.
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/template_asset.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  const std::string_view text = fuzz::Text(data, size);
  engine::Engine engine;
  engine::LoadSceneText(text);
  if (auto templ = engine::TemplateAsset::Parse("fuzz", text)) engine::InstantiateTemplate(templ->Tree());
  for (int frame = 0; frame < 3; ++frame)
    engine.Step();
  return 0;
}
