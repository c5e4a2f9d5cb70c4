#pragma once
// Draws an object's subtree as one unit in the order given here.

#include "engine/component.h"

namespace engine {

class SortingGroup final : public Component {
  ENGINE_COMPONENT(SortingGroup)
 public:
  int sortingOrder = 0;  // higher draws on top
};

}  // namespace engine
