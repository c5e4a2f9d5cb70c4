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
using framework::AssetRequest;

// The reply: the objects read and every field of the request, the bundle name the logical one.
class MsgAssetResBack : public framework::AssetReply {
 public:
  MsgAssetResBack() = default;
  void Init(std::string tmpSceneName, std::string tmpBundleName, std::string tmpResName,
            std::uint16_t tmpMsgID, engine::Ref<engine::GameObject> tmpParentObj, std::string tmpObjName,
            std::string tmpData, AssetList tmpValue);
  void Init(std::uint16_t tmpMsgID) { msgID = tmpMsgID; }
  // The reply `tmpMsgID` to `request`: every field copied, the value given.
  void Init(std::uint16_t tmpMsgID, const AssetRequest& request, AssetList tmpValue);
  void Changer(AssetList tmpValue) { value = std::move(tmpValue); }
};

class NativeResCallBackNode;
using NativeResCallBack = std::function<void(NativeResCallBackNode&)>;

// One queued request: the request whole, and what answers it.
class NativeResCallBackNode {
 public:
  NativeResCallBackNode(AssetRequest tmpRequest, NativeResCallBack tmpCallBack)
      : request(std::move(tmpRequest)), callBack(std::move(tmpCallBack)) {}
  // Clears the names, the data and the callback.
  void Dispose();

  AssetRequest request;  // the bundle name the logical one
  NativeResCallBack callBack;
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

  // Answers `request` now when its archive is open, else queues it under the archive's file name (and
  // starts the load when none runs).
  void GetResources(const AssetRequest& request);
  // The progress callback of every load this component starts: on completion it answers the archive's
  // queue and ends the load; before, it lets the load go on (cached objects of the archive included).
  bool LoaderProgress(const std::string& sceneName, const std::string& bundleName, float progress);
  // The callback of every queued request: reads its object(s) and sends the reply.
  void SendToBackMsg(NativeResCallBackNode& tmpNode);

  const NativeResCallBackManager& Queues() const { return callBack; }

 private:
  // Reads the object(s) `request` names and sends its reply.
  void Reply(const AssetRequest& request);
  // Answers, with empty values, the requests queued for archives whose record a release just removed.
  void AnswerOrphans();
  assets::LoaderProgress BoundProgress();

  MsgAssetResBack resBackMsg;
  NativeResCallBackManager callBack;
};

}  // namespace assets
