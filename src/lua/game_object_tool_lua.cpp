/*
 * Registers GameObjectTool with the script layer: the direct object operations first, then the
 * asset requests. The private send step is not bound, so scripts can reach the bus through this
 * tool only by way of its named requests.
 */
#include "lua/game_object_tool.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

// The tool lives on the main host's object: scripts reach it with
// self.gameObject:GetComponent('GameObjectTool') and call its members with ':'.
void BindGameObjectTool() {
  // The strings are the names scripts call, so renaming a C++ method leaves scripts working as
  // long as its string stays. Operations that take an object by pointer are the ones whose C++
  // code accepts none.
  script::Class<GameObjectTool>("GameObjectTool")
      .Method("DOText", &GameObjectTool::DOText)
      .Method("DOTextFade", &GameObjectTool::DOTextFade)
      .Method("SetImageColor", &GameObjectTool::SetImageColor)
      .Method("SetTextColor", &GameObjectTool::SetTextColor)
      .Method("SetMeshColor", &GameObjectTool::SetMeshColor)
      .Method("IsActive", &GameObjectTool::IsActive)
      .Method("ResourceLoad", &GameObjectTool::ResourceLoad)
      .Method("Instantiate", &GameObjectTool::Instantiate)
      .Method("SetSortingGroupValue", &GameObjectTool::SetSortingGroupValue)
      .Method("InstantiateImage", &GameObjectTool::InstantiateImage)
      .Method("InstantiateObj", &GameObjectTool::InstantiateObj)
      .Method("InstantiateObjWithArg", &GameObjectTool::InstantiateObjWithArg)
      .Method("ReleaseObj", &GameObjectTool::ReleaseObj)
      .Method("ReleaseBundleObj", &GameObjectTool::ReleaseBundleObj)
      .Method("ReleaseSingleBundle", &GameObjectTool::ReleaseSingleBundle)
      .Method("ReleaseSceneObj", &GameObjectTool::ReleaseSceneObj)
      .Method("ReleaseSceneBundle", &GameObjectTool::ReleaseSceneBundle);
}

}  // namespace lua
