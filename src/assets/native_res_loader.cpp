/*
 * Turns asset messages into calls on the loader facade and answers load requests with a reply
 * message. A request whose archive is open is answered at once; otherwise it waits in a queue
 * under the archive's file name, and the progress callback of the load empties that queue on
 * completion. Releases go straight to the facade, and those that drop archives then answer the
 * requests left without a load. Replies share one record, which is refilled for each send.
 */
#include "assets/native_res_loader.h"

#include "assets/iab_manager.h"
#include "assets/iloader_manager.h"
#include "engine/guard.h"
#include "engine/log.h"
#include "engine/run_faults.h"
#include "framework/events.h"

namespace assets {

using framework::AssetEvent;
using framework::MsgId;

// Packs the loose fields into an AssetRequest and hands over to the overload below. isSingle is no
// parameter here, so it keeps the default of AssetRequest.
void MsgAssetResBack::Init(std::string tmpSceneName, std::string tmpBundleName, std::string tmpResName,
                           std::uint16_t tmpMsgID, engine::Ref<engine::GameObject> tmpParentObj,
                           std::string tmpObjName, std::string tmpData, AssetList tmpValue) {
  const AssetRequest request{.sceneName = std::move(tmpSceneName),
                             .bundleName = std::move(tmpBundleName),
                             .resName = std::move(tmpResName),
                             .backMsgID = tmpMsgID,
                             .parentObj = tmpParentObj,
                             .objName = std::move(tmpObjName),
                             .data = std::move(tmpData)};
  Init(tmpMsgID, request, std::move(tmpValue));
}

void MsgAssetResBack::Init(std::uint16_t tmpMsgID, const AssetRequest& request, AssetList tmpValue) {
  msgID = tmpMsgID;
  // Assigning through the base class copies the request part in one step, so a field added to
  // AssetRequest reaches the reply without a change here.
  static_cast<AssetRequest&>(*this) = request;
  value = std::move(tmpValue);
}

void NativeResCallBackNode::Dispose() {
  request.sceneName.clear();
  request.bundleName.clear();
  request.resName.clear();
  request.data.clear();
  callBack = nullptr;
}

void NativeResCallBackManager::AddBundle(const std::string& bundle,
                                         std::unique_ptr<NativeResCallBackNode> curNode) {
  Queue* queue = manager.Find(bundle);
  if (!queue) queue = &manager.Insert(bundle, Queue{});
  queue->push_back(std::move(curNode));
}

void NativeResCallBackManager::CallBackRes(std::string_view bundle) {
  Queue* found = manager.Find(bundle);
  if (!found) return;
  // The move must come before Erase, which destroys the Queue that found points to.
  Queue queue = std::move(*found);
  manager.Erase(bundle);
  for (auto& node : queue) {
    if (node->callBack) engine::Guarded([&] { node->callBack(*node); });
    node->Dispose();
  }
}

// Drops the waiting requests without a reply, unlike CallBackRes.
void NativeResCallBackManager::Dispose(std::string_view bundle) {
  Queue* queue = manager.Find(bundle);
  if (!queue) return;
  for (auto& node : *queue)
    node->Dispose();
  manager.Erase(bundle);
}

std::size_t NativeResCallBackManager::Count(std::string_view bundle) const {
  const Queue* queue = manager.Find(bundle);
  return queue ? queue->size() : 0;
}

void NativeResLoader::Awake() {
  msgIDs = {MsgId(AssetEvent::ReleaseSingleObj),   MsgId(AssetEvent::ReleaseBundleObj),
            MsgId(AssetEvent::ReleaseSceneObj),    MsgId(AssetEvent::ReleaseSingleBundle),
            MsgId(AssetEvent::ReleaseSceneBundle), MsgId(AssetEvent::ReleaseAll),
            MsgId(AssetEvent::LoadObject),         MsgId(AssetEvent::LoadMaterial),
            MsgId(AssetEvent::LoadLuaScript)};
  RegistSelf(this);
}

void NativeResLoader::ProcessEvent(framework::MsgBase& recvMsg) {
  // An asset ID does not prove the record type, so a message of another type is logged and left
  // alone instead of being read as a request.
  auto* request = dynamic_cast<MsgAssetRes*>(&recvMsg);
  if (!request) {
    engine::log::Warning("asset message {} is not an asset request; ignored", recvMsg.msgID);
    return;
  }
  ILoaderManager* loader = ILoaderManager::Instance();
  if (!loader) {
    engine::log::Warning("ILoaderManager is not there; asset message {} dropped", recvMsg.msgID);
    return;
  }
  // Copies: a listener of a reply may reuse the request record for its own sends.
  const MsgAssetRes msg = *request;
  switch (static_cast<AssetEvent>(msg.msgID)) {
    case AssetEvent::LoadObject:
    case AssetEvent::LoadLuaScript:
      GetResources(msg);
      break;
    case AssetEvent::LoadMaterial: {
      // The reply copies the request, so clearing these three fields on a copy makes a material
      // reply carry no parent, object name or data, even when the sender filled them in.
      AssetRequest material = msg;
      material.parentObj = {};
      material.objName.clear();
      material.data.clear();
      GetResources(material);
      break;
    }
    case AssetEvent::ReleaseSingleObj:
      loader->UnLoadResObj(msg.sceneName, msg.bundleName, msg.resName);
      break;
    case AssetEvent::ReleaseBundleObj:
      loader->UnLoadBundleResObjs(msg.sceneName, msg.bundleName);
      break;
    case AssetEvent::ReleaseSceneObj:
      loader->UnLoadAllResObjs(msg.sceneName);
      break;
    case AssetEvent::ReleaseSingleBundle:
      loader->UnLoadAssetBundle(msg.sceneName, msg.bundleName);
      // A released archive gets no further progress call, so requests still queued for it would
      // wait forever without this.
      AnswerOrphans();
      break;
    case AssetEvent::ReleaseSceneBundle:
      loader->UnLoadAllAssetBundle(msg.sceneName);
      AnswerOrphans();
      break;
    case AssetEvent::ReleaseAll:
      loader->UnLoadAllAssetBundleAndResObjs(msg.sceneName);
      AnswerOrphans();
      break;
    default:
      break;
  }
}

// The callback holds a Ref instead of a bare this because a load can outlast the component. Once
// the component is gone it returns false, which does not end the load.
assets::LoaderProgress NativeResLoader::BoundProgress() {
  engine::Ref<NativeResLoader> self(this);
  return [self](const std::string& scene, const std::string& bundle, float progress) {
    return self ? self->LoaderProgress(scene, bundle, progress) : false;
  };
}

void NativeResLoader::GetResources(const AssetRequest& request) {
  ILoaderManager* loader = ILoaderManager::Instance();
  if (!loader) {
    engine::ReportFault(engine::FaultKind::AssetRequest, engine::LogLevel::Warning,
                        "ILoaderManager is not there; request for {} dropped", request.resName);
    return;
  }
  // This call comes first because it registers the scene when needed; GetBundleRelateName and
  // LoadAsset below answer none or false for an unregistered one.
  bool hasRecord = loader->IsLoadingAssetBundle(request.sceneName, request.bundleName);
  if (hasRecord && loader->IsLoadingBundleFinish(request.sceneName, request.bundleName)) {
    Reply(request);
    return;
  }
  auto file = loader->GetBundleRelateName(request.sceneName, request.bundleName);
  if (!hasRecord) {
    // An object still cached from an archive that a release closed answers without the archive, as a
    // cached read always does; only what the cache lacks opens it again.
    if (file && IABManager::IsCached(*file, request.resName)) {
      Reply(request);
      return;
    }
    loader->LoadAsset(request.sceneName, request.bundleName, BoundProgress());
  }
  // A name the scene's table lacks has no file name to queue under, so the request ends here with
  // a warning and gets no reply.
  if (!file) {
    engine::ReportFault(engine::FaultKind::AssetRequest, engine::LogLevel::Warning,
                        "Do not contain bundle:{}", request.bundleName);
    return;
  }
  engine::Ref<NativeResLoader> self(this);
  // The key is the bundle file name, the name by which LoaderProgress empties the queue. The
  // request inside the node keeps the logical name, which Reply needs for its lookup.
  callBack.AddBundle(*file,
                     std::make_unique<NativeResCallBackNode>(request, [self](NativeResCallBackNode& node) {
                       if (self) self->SendToBackMsg(node);
                     }));
}

bool NativeResLoader::LoaderProgress(const std::string&, const std::string& bundleName, float progress) {
  // Cached objects of the archive do not end its load: after a release they are all that is left of it,
  // and the request that started this load asks for something the cache lacks.
  if (progress < 1.0f) return false;
  // Progress 0.5 has returned above with the queue untouched; 1.0 gets here, answers the waiting
  // requests and ends the load.
  callBack.CallBackRes(bundleName);
  return true;
}

void NativeResLoader::SendToBackMsg(NativeResCallBackNode& tmpNode) {
  Reply(tmpNode.request);
}

void NativeResLoader::Reply(const AssetRequest& request) {
  ILoaderManager* loader = ILoaderManager::Instance();
  AssetList value;
  if (loader) {
    if (request.isSingle)
      value.push_back(loader->GetSingleResource(request.sceneName, request.bundleName, request.resName));
    else
      value = loader->GetMutiResources(request.sceneName, request.bundleName, request.resName);
  } else if (request.isSingle) {
    // A single request is answered with exactly one element, null here, just as when the loader is
    // there. For a multi-object request an empty list stands for none.
    value.push_back(nullptr);
  }
  resBackMsg.Init(request.backMsgID, request, std::move(value));
  SendMsg(resBackMsg);
}

void NativeResLoader::AnswerOrphans() {
  // Bundles returns a copy of the keys, so CallBackRes may erase queues and listeners may add new
  // ones during the walk. A queue whose archive still has a record stays and waits for its load.
  for (const auto& bundle : callBack.Bundles())
    if (!IABManager::IsLoadingAssetBundle(bundle)) callBack.CallBackRes(bundle);
}

}  // namespace assets
