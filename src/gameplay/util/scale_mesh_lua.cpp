#include "gameplay/util/register.h"
#include "gameplay/util/scale_mesh.h"
#include "script/class.h"

namespace gameplay {

// objList and ScaleValue come from the registry entry.
void BindScaleMesh() {
  script::Class<ScaleMesh>("ScaleMesh");
}

}  // namespace gameplay
