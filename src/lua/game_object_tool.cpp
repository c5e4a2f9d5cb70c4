/*
 * Implements the scene-object helpers that scripts call. The direct operations look up the needed
 * component first and raise a script error if it is absent, so nothing has changed by then. The
 * asset operations build a request whose message ID selects the work and whose reply ID selects
 * what the host does with the result. They all pass through one send step, which needs a
 * LuaInterface on the tool's own object.
 */
#include "lua/game_object_tool.h"

#include <glm/glm.hpp>

#include "engine/image.h"
#include "engine/log.h"
#include "engine/mesh_renderer.h"
#include "engine/resources.h"
#include "engine/sorting_group.h"
#include "engine/text.h"
#include "framework/events.h"
#include "lua/lua_interface.h"
#include "script/error.h"
#include "tween/targets.h"

namespace lua {

namespace {

using framework::AssetEvent;
using framework::LuaEvent;
using framework::MsgId;

// The component T of `obj`, or a Lua error naming what the calling script got wrong.
template <class T>
T& Require(const engine::GameObject& obj, const char* operation) {
  // Only the object itself is searched by this call. The error joins the operation, the object's
  // path and the component's type name, so the script's author can find the faulty call.
  if (T* component = obj.GetComponent<T>()) return *component;
  throw script::Error(std::string("GameObjectTool.") + operation + ": '" + obj.Path() + "' has no " +
                      std::string(T::kTypeName));
}

// The text after the last "/" (the whole path when it has none).
std::string LastSegment(const std::string& path) {
  // "UI/Panels/Shop" gives "Shop", "Shop" stays as it is, and "UI/" gives an empty string.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

tween::Tween GameObjectTool::DOText(engine::GameObject& obj, std::string content, float durtime) {
  return tween::TextTo(&Require<engine::Text>(obj, "DOText"), std::move(content), durtime);
}

tween::Tween GameObjectTool::DOTextFade(engine::GameObject& transform, float endValue, float durTime,
                                        float delayTime) {
  // The Text is looked up now, not when the delay ends, so a missing component raises the error in
  // the script's own call.
  return tween::FadeTo(&Require<engine::Text>(transform, "DOTextFade"), endValue, durTime)
      .SetDelay(delayTime);
}

void GameObjectTool::SetImageColor(engine::GameObject& obj, float r, float g, float b, float a) {
  Require<engine::Image>(obj, "SetImageColor").color = glm::vec4(r, g, b, a);
}

void GameObjectTool::SetTextColor(engine::GameObject& obj, float r, float g, float b, float a) {
  Require<engine::Text>(obj, "SetTextColor").color = glm::vec4(r, g, b, a);
}

void GameObjectTool::SetMeshColor(engine::GameObject& obj, float r, float g, float b, float a) {
  // A renderer with no materials passes without an error; only a missing renderer raises one.
  for (engine::Material& material : Require<engine::MeshRenderer>(obj, "SetMeshColor").materials)
    material.color = glm::vec4(r, g, b, a);
}

bool GameObjectTool::IsActive(const engine::GameObject* obj) const {
  // The null test comes first, so a script may ask about an object that is absent.
  return obj && obj->ActiveInHierarchy();
}

engine::GameObject* GameObjectTool::ResourceLoad(const std::string& path, engine::GameObject* parentObj) {
  engine::GameObject* copy = engine::Resources::Instantiate(path, parentObj);
  // A failed load is handed back as null, so only a real copy is renamed.
  if (copy) copy->SetName(LastSegment(path));
  return copy;
}

engine::GameObject* GameObjectTool::Instantiate(engine::GameObject& obj, std::string name) {
  engine::GameObject* copy = engine::Instantiate(obj, obj.Parent());
  copy->SetName(std::move(name));
  return copy;
}

void GameObjectTool::SetSortingGroupValue(engine::GameObject& obj, std::int32_t value) {
  Require<engine::SortingGroup>(obj, "SetSortingGroupValue").sortingOrder = value;
}

void GameObjectTool::InstantiateImage(std::string tmpSceneName, std::string tmpBundleName,
                                      std::string tmpResName, engine::GameObject* tmpParentObj) {
  // The image reply ID makes the host show the result as a picture instead of placing a copy. The
  // request is always for a single asset and carries an empty object name.
  framework::MsgAssetRes request(true, MsgId(AssetEvent::LoadObject), std::move(tmpSceneName),
                                 std::move(tmpBundleName), std::move(tmpResName), MsgId(LuaEvent::LoadImage),
                                 tmpParentObj, "");
  Send(request);
}

void GameObjectTool::InstantiateObj(bool isSingle, std::string tmpSceneName, std::string tmpBundleName,
                                    std::string tmpResName, engine::GameObject* tmpParentObj,
                                    std::string tmpObjName) {
  // Empty data makes this the plain form of the call below, so both build their request in one
  // place.
  InstantiateObjWithArg(isSingle, std::move(tmpSceneName), std::move(tmpBundleName), std::move(tmpResName),
                        tmpParentObj, std::move(tmpObjName), "");
}

void GameObjectTool::InstantiateObjWithArg(bool isSingle, std::string tmpSceneName, std::string tmpBundleName,
                                           std::string tmpResName, engine::GameObject* tmpParentObj,
                                           std::string tmpObjName, std::string tmpData) {
  // The template reply ID asks the host to place a copy under the parent. The object name travels
  // with the request and comes back in the reply.
  framework::MsgAssetRes request(isSingle, MsgId(AssetEvent::LoadObject), std::move(tmpSceneName),
                                 std::move(tmpBundleName), std::move(tmpResName),
                                 MsgId(LuaEvent::ResLoadObject), tmpParentObj, std::move(tmpObjName));
  // The data is not among the constructor's arguments here, so it has to be set before the request
  // is sent.
  request.data = std::move(tmpData);
  Send(request);
}

void GameObjectTool::ReleaseObj(bool isSingle, std::string tmpSceneName, std::string tmpBundleName,
                                std::string tmpResName) {
  // The final 0 stands where the load requests give their reply ID, as nothing is sent back for a
  // release. The other release operations do the same.
  framework::MsgAssetRes request(isSingle, MsgId(AssetEvent::ReleaseSingleObj), std::move(tmpSceneName),
                                 std::move(tmpBundleName), std::move(tmpResName), 0);
  Send(request);
}

void GameObjectTool::ReleaseBundleObj(bool isSingle, std::string tmpSceneName, std::string tmpBundleName) {
  // Names a scene and a bundle but no resource, so the resource name stays empty.
  framework::MsgAssetRes request(isSingle, MsgId(AssetEvent::ReleaseBundleObj), std::move(tmpSceneName),
                                 std::move(tmpBundleName), "", 0);
  Send(request);
}

void GameObjectTool::ReleaseSingleBundle(bool isSingle, std::string tmpSceneName, std::string tmpBundleName) {
  framework::MsgAssetRes request(isSingle, MsgId(AssetEvent::ReleaseSingleBundle), std::move(tmpSceneName),
                                 std::move(tmpBundleName), "", 0);
  Send(request);
}

void GameObjectTool::ReleaseSceneObj(std::string tmpSceneName) {
  // Only the scene name selects what is released; the bundle and resource names are empty and the
  // single flag is fixed at true.
  framework::MsgAssetRes request(true, MsgId(AssetEvent::ReleaseSceneObj), std::move(tmpSceneName), "", "",
                                 0);
  Send(request);
}

void GameObjectTool::ReleaseSceneBundle(std::string tmpSceneName) {
  framework::MsgAssetRes request(true, MsgId(AssetEvent::ReleaseSceneBundle), std::move(tmpSceneName), "", "",
                                 0);
  Send(request);
}

// The single way out for asset requests. The host is looked up on every call, so the tool holds no
// pointer that could go stale. Without a host the request is logged and dropped, and the calling
// script gets no error.
void GameObjectTool::Send(framework::MsgAssetRes& request) {
  LuaInterface* host = GetComponent<LuaInterface>();
  if (!host) {
    engine::log::Error("GameObjectTool on '{}': no LuaInterface on this object; request {} for '{}' dropped",
                       GetGameObject()->Path(), request.msgID, request.resName);
    return;
  }
  // The request is a local of the calling operation, so this reference is valid only until that
  // operation returns.
  host->SendToMsg(request);
}

}  // namespace lua
