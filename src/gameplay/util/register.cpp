/*
 * Puts the three components into the engine's registry, then runs the script bindings, of which
 * BindScaleMesh relies on the fields registered here.
 */
#include "gameplay/util/register.h"

#include "engine/registry_builder.h"
#include "gameplay/util/billboard.h"
#include "gameplay/util/common_tool.h"
#include "gameplay/util/scale_mesh.h"
#include "gameplay/util/time_manager.h"

namespace gameplay {

void RegisterUtilComponents() {
  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<CommonTool>();
  registry.Register<Billboard>().Field("angle", &Billboard::angle);
  registry.Register<ScaleMesh>()
      .Field("objList", &ScaleMesh::objList)
      .Field("ScaleValue", &ScaleMesh::ScaleValue);
  BindCommonTool();
  BindBillboard();
  BindScaleMesh();
  // MyDateTime and TimeManager have static members only, so they need no component entry above.
  BindTimeManager();
}

}  // namespace gameplay
