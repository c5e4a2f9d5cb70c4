#pragma once
// Small operations on scene objects for scripts: colours, text tweens, copies, the sorting order, and the
// asset requests through which a script shows a window, widget or image from an asset bundle, or frees
// what it loaded.
//
// The tool sits on the main host's object and keeps no state of its own. Each asset request is one
// MsgAssetRes sent through the LuaInterface of that same object (LuaInterface::SendToMsg), so it enters
// the bus at LuaManager and reaches the asset loader like any other request; the loader's reply comes
// back to that host (15000 places a copy of the loaded template, 15006 shows the loaded image). Release
// requests have no reply. Without a LuaInterface beside the tool a request is dropped with an error line.
//
// An object without the component an operation works on (an image to colour, a text to tween, a sorting
// group) is a mistake of the calling script: the operation raises a Lua error naming the object and the
// component, and changes nothing. Main thread only.

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/registry.h"
#include "framework/msg_asset_res.h"
#include "tween/tween.h"

namespace lua {

class GameObjectTool : public engine::Component {
  ENGINE_COMPONENT(GameObjectTool)

 public:
  // Writes `content` over the text of obj's Text within `durtime` seconds, character by character,
  // keeping rich-text tags whole (tween::TextTo).
  tween::Tween DOText(engine::GameObject& obj, std::string content, float durtime);
  // Fades the alpha of the Text on the object (its placement node) to `endValue` over `durTime` seconds,
  // beginning after `delayTime` seconds.
  tween::Tween DOTextFade(engine::GameObject& transform, float endValue, float durTime, float delayTime);

  void SetImageColor(engine::GameObject& obj, float r, float g, float b, float a);
  void SetTextColor(engine::GameObject& obj, float r, float g, float b, float a);
  // Sets "_Color" of every material of obj's MeshRenderer; the renderer's materials are its own copies,
  // so no other object changes colour.
  void SetMeshColor(engine::GameObject& obj, float r, float g, float b, float a);
  // Active in the hierarchy: the object and every ancestor active. False for an absent object.
  bool IsActive(const engine::GameObject* obj) const;
  // A copy of the built-in template `path` under `parentObj` (a scene root for none), named after the
  // last "/" segment of `path`; none (with the loader's error line) when there is no such template.
  engine::GameObject* ResourceLoad(const std::string& path, engine::GameObject* parentObj);
  // A copy of `obj` beside it (under the same parent), named `name`.
  engine::GameObject* Instantiate(engine::GameObject& obj, std::string name);
  void SetSortingGroupValue(engine::GameObject& obj, std::int32_t value);

  // Asset requests (IDs 9001 to 9007). The load requests answer with 15006 (the texture shown as the
  // image of tmpParentObj) or 15000 (a copy of the template under tmpParentObj, its behaviours opened
  // with the data, "" for InstantiateObj).
  void InstantiateImage(std::string tmpSceneName, std::string tmpBundleName, std::string tmpResName,
                        engine::GameObject* tmpParentObj);
  void InstantiateObj(bool isSingle, std::string tmpSceneName, std::string tmpBundleName,
                      std::string tmpResName, engine::GameObject* tmpParentObj, std::string tmpObjName);
  void InstantiateObjWithArg(bool isSingle, std::string tmpSceneName, std::string tmpBundleName,
                             std::string tmpResName, engine::GameObject* tmpParentObj, std::string tmpObjName,
                             std::string tmpData);
  void ReleaseObj(bool isSingle, std::string tmpSceneName, std::string tmpBundleName, std::string tmpResName);
  void ReleaseBundleObj(bool isSingle, std::string tmpSceneName, std::string tmpBundleName);
  void ReleaseSingleBundle(bool isSingle, std::string tmpSceneName, std::string tmpBundleName);
  void ReleaseSceneObj(std::string tmpSceneName);
  void ReleaseSceneBundle(std::string tmpSceneName);

 private:
  void Send(framework::MsgAssetRes& request);
};

}  // namespace lua
