#pragma once
// The asset messages: the one listener of the asset IDs (9001 to 9009), the reply record and the queues
// of requests that wait for an archive to open.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/iab_types.h"
#include "assets/ordered_table.h"
#include "framework/asset_reply.h"
#include "framework/component_bases.h"
#include "framework/msg_asset_res.h"

namespace assets {

using MsgAssetRes = framework::MsgAssetRes;

// The reply: the objects read and every field of the request, the bundle name the logical one.
class MsgAssetResBack : public framework::AssetReply {
 public:
  MsgAssetResBack() = default;
  void Init(std::string tmpSceneName, std::string tmpBundleName, std::string tmpResName,
            std::uint16_t tmpMsgID, engine::Ref<engine::GameObject> tmpParentObj, std::string tmpObjName,
            std::string tmpData, AssetList tmpValue);
  void Init(std::uint16_t tmpMsgID) { msgID = tmpMsgID; }
  void Changer(AssetList tmpValue) { value = std::move(tmpValue); }
};

class NativeResCallBackNode;
using NativeResCallBack = std::function<void(NativeResCallBackNode&)>;

// One queued request.
class NativeResCallBackNode {
 public:
  NativeResCallBackNode(bool tmpIsSingle, std::string tmpSceneName, std::string tmpBundleName,
                        std::string tmpResName, std::uint16_t tmpBackMsgID, NativeResCallBack tmpCallBack,
                        NativeResCallBackNode* tmpNext, engine::Ref<engine::GameObject> tmpParentObj,
                        std::string tmpObjName, std::string tmpData);
  void Dispose();

  std::string sceneName;
  std::string bundleName;  // logical
  std::string resName;
  std::uint16_t backMsgID = 0;
  bool isSingle = true;
  engine::Ref<engine::GameObject> parentObj;
  std::string objName;
  std::string data;
  NativeResCallBack callBack;
  NativeResCallBackNode* nextValue = nullptr;  // the next request for the same archive
};

// Requests waiting for an archive, by bundle file name, first come first served.
class NativeResCallBackManager {
 public:
  void AddBundle(const std::string& bundle, std::unique_ptr<NativeResCallBackNode> curNode);
  // Answers the queue's requests in arrival order and disposes them. The queue leaves the table first,
  // so a request a listener queues meanwhile (for the same archive loading anew) waits for that load;
  // a listener that throws costs only its own reply.
  void CallBackRes(std::string_view bundle);
  void Dispose(std::string_view bundle);

  bool Has(std::string_view bundle) const { return manager.Contains(bundle); }
  std::size_t Count(std::string_view bundle) const;
  std::vector<std::string> Bundles() const { return manager.Keys(); }

 private:
  using Queue = std::vector<std::unique_ptr<NativeResCallBackNode>>;
  OrderedTable<Queue> manager;
};

class NativeResLoader : public framework::AssetBase {
  ENGINE_COMPONENT(NativeResLoader)

 public:
  // Registers for 9003 to 9008, 9001, 9002 and 9009, in this order.
  void Awake() override;
  void ProcessEvent(framework::MsgBase& recvMsg) override;

  void GetResources(const std::string& sceneName, const std::string& bundleName, const std::string& res,
                    bool single, std::uint16_t msgID, engine::Ref<engine::GameObject> parentObj,
                    const std::string& objName, const std::string& data);
  // The progress callback of every load this component starts: on completion it answers the archive's
  // queue and ends the load; before, it lets the load go on (cached objects of the archive included).
  bool LoaderProgress(const std::string& sceneName, const std::string& bundleName, float progress);
  // The callback of every queued request: reads its object(s) and sends the reply.
  void SendToBackMsg(NativeResCallBackNode& tmpNode);

  const NativeResCallBackManager& Queues() const { return callBack; }

 private:
  void Reply(const std::string& sceneName, const std::string& bundleName, const std::string& res, bool single,
             std::uint16_t msgID, engine::Ref<engine::GameObject> parentObj, const std::string& objName,
             const std::string& data);
  // Answers, with empty values, the requests queued for archives whose record a release just removed.
  void AnswerOrphans();
  assets::LoaderProgress BoundProgress();

  MsgAssetResBack resBackMsg;
  NativeResCallBackManager callBack;
};

}  // namespace assets
