#include "lua/channel_addiction.h"

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "framework/settings.h"
#include "lua/store_sdk.h"

namespace lua {

ChannelAddiction::ChannelAddiction() : gameIdentifier(framework::Settings::Current().storeClientId) {}

void ChannelAddiction::Init() {
  AntiAddictionConfig config{gameIdentifier, useTimeLimit, usePaymentLimit, showSwitchAccount};
  engine::Ref<ChannelAddiction> self(this);
  StoreSdk::Current().InitAntiAddiction(
      config,
      // The kit keeps its callback for as long as it likes: the engine is looked up when a result
      // comes, and a result for a component that is gone is dropped.
      [self](int code) {
        engine::Engine* engine = engine::Engine::CurrentOrNull();
        if (!engine) return;
        engine->Post([self, code] {
          if (ChannelAddiction* addiction = self.Get()) addiction->OnResult(code);
        });
      },
      [](std::string) {});  // the kit shows its own errors; nothing here depends on them
}

void ChannelAddiction::Startup(std::string_view deviceID) {
  StoreSdk::Current().StartupAntiAddiction(false, deviceID);
  startup = true;
}

void ChannelAddiction::OnResult(int code) {
  engine::log::Info("Code is:{}", code);
  switch (code) {
    case 500:
      StoreSdk::Current().EnterGame();
      engine::log::Info("玩家登录后判断当前玩家可以进行游戏");
      break;
    case 1000:
      engine::log::Info("退出账号");
      break;
    case 1001:
      engine::log::Info("点击切换账号按钮");
      break;
    case 1030:
      engine::log::Info("未成年玩家当前无法进行游戏");
      break;
    case 1095:
      engine::log::Info("未成年允许游戏弹窗");
      break;
    case 9002:
      engine::log::Info("实名过程中点击了关闭实名窗");
      engine::QuitApplication(0);
      break;
    default:
      break;
  }
}

void ChannelAddiction::OnDestroy() {
  engine::Engine* engine = engine::Engine::CurrentOrNull();
  if (!engine || !engine->QuitRequested()) return;
  StoreSdk::Current().LeaveGame();
  StoreSdk::Current().LogoutAntiAddiction();
}

}  // namespace lua
