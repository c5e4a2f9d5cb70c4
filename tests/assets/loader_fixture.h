#pragma once
// The bus up (MsgCenter with its managers), the loader facade and the asset-message listener on one
// object, and a Lua-range listener that keeps a copy of every reply it hears.

#include <cstdint>
#include <string>
#include <vector>

#include "assets/bundle_fixture.h"
#include "assets/iloader_manager.h"
#include "assets/native_res_loader.h"
#include "framework/asset_reply.h"
#include "framework/component_bases.h"
#include "framework/managers.h"
#include "framework/msg_center.h"

namespace assetstest {

struct Reply {
  std::uint16_t id = 0;
  std::uint64_t frame = 0;  // engine frame in which it was heard
  std::string sceneName, bundleName, resName, objName, data;
  engine::GameObject* parent = nullptr;
  std::vector<std::shared_ptr<engine::Asset>> value;
};

class ReplyRecorder : public framework::LuaBase {
  ENGINE_COMPONENT(ReplyRecorder)

 public:
  std::vector<Reply> replies;
  void Awake() override {
    msgIDs = {15000, 15004, 15006};
    RegistSelf(this);
  }
  void ProcessEvent(framework::MsgBase& msg) override {
    auto* reply = dynamic_cast<framework::AssetReply*>(&msg);
    ASSERT_TRUE(reply);
    replies.push_back({msg.msgID, engine::Engine::Current().FrameCount(), reply->sceneName, reply->bundleName,
                       reply->resName, reply->objName, reply->data, reply->parentObj.Get(), reply->value});
  }
};

class LoaderTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    Pack();
    auto* main = engine::GameObject::Create("Main");
    main->AddComponent<framework::MsgCenter>();
    loader_ = main->AddComponent<assets::ILoaderManager>();
    native_ = main->AddComponent<assets::NativeResLoader>();
    recorder_ = engine::GameObject::Create("Lua")->AddComponent<ReplyRecorder>();
  }

  // Sends an asset request as any part of the client does: into the bus at the asset manager.
  void Send(framework::AssetEvent id, std::string scene, std::string bundle, std::string res,
            bool single = true, std::uint16_t back = 15000, engine::GameObject* parent = nullptr,
            std::string objName = {}, std::string data = {}) {
    assets::MsgAssetRes msg(single, framework::MsgId(id), std::move(scene), std::move(bundle), std::move(res),
                            back, parent, std::move(objName));
    msg.data = std::move(data);
    framework::AssetManager::Instance()->SendMsg(msg);
  }
  void Request(std::string scene, std::string bundle, std::string res, bool single = true,
               std::string objName = {}) {
    Send(framework::AssetEvent::LoadObject, std::move(scene), std::move(bundle), std::move(res), single,
         15000, nullptr, std::move(objName));
  }
  std::string TextOf(const Reply& reply) {
    auto text = reply.value.empty() ? nullptr : std::dynamic_pointer_cast<engine::TextAsset>(reply.value[0]);
    return text ? std::string(text->Text()) : std::string("<none>");
  }

  assets::ILoaderManager* loader_ = nullptr;
  assets::NativeResLoader* native_ = nullptr;
  ReplyRecorder* recorder_ = nullptr;
};

}  // namespace assetstest
