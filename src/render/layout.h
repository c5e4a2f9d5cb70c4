#pragma once
// The engine's UI layout (engine/ui_layout.h) as the renderer uses it: the same rectangles, turned into
// the picture's pixels. One canvas unit is one pixel of the picture.

#include "engine/ui_layout.h"
#include "render/canvas.h"

namespace render {

using engine::Anchoring;
using engine::LayOut;
using engine::Placement;
using engine::UiRect;

// From canvas units (lower-left origin) to picture pixels (top-left origin) on a screen `screenHeight`
// high.
PixelRect ToPixels(const UiRect& rect, float screenHeight);

}  // namespace render
