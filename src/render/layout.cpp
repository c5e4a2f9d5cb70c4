/*
 * Flips y: at screenHeight 540, min.y 40 and height 100 give 400.
 */
#include "render/layout.h"

namespace render {

PixelRect ToPixels(const UiRect& rect, float screenHeight) {
  return {rect.min.x, screenHeight - (rect.min.y + rect.size.y), rect.size.x, rect.size.y};
}

}  // namespace render
