/*
 * Sets x, y and z of each listed object's local scale to ScaleValue in LateUpdate.
 */
#include "gameplay/util/scale_mesh.h"

#include "engine/transform.h"

namespace gameplay {

void ScaleMesh::LateUpdate() {
  for (const auto& ref : objList) {
    if (engine::GameObject* object = ref.Get()) object->GetTransform().SetLocalScale(glm::vec3(ScaleValue));
  }
}

}  // namespace gameplay
