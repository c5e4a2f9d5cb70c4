#pragma once
// The six managers of the bus, one per range of 3000 message IDs.
//
// MsgCenter attaches them at start-up; each sets its Instance when it wakes and logs "<Name> ready".
// Instance is nullptr before that and again once the manager is destroyed (so nothing can reach a freed
// manager). A send to a manager delivers its own range here and hands every other ID to MsgCenter, so
// any message reaches its owner in at most two hops.
//
// A module that needs more in a manager derives from it (net::NetManager from framework::NetManager) and
// installs a factory with MsgCenter::SetManagerFactory; Instance() then returns the derived object. A
// derived manager that overrides Awake calls the base's Awake first.

#include <string>
#include <string_view>

#include "engine/game_object.h"
#include "framework/events.h"
#include "framework/manager_base.h"
#include "framework/object_names.h"

namespace framework {

namespace detail {
void LogManagerReady(ManagerID id);
// Hands msg to MsgCenter: through AnaysisMsg when viaAnalysis, else through SendMsg.
void ToRouter(MsgBase& msg, bool viaAnalysis);
}  // namespace detail

// Instance and the routing test shared by the managers.
template <class Self, ManagerID Range, bool RouteViaAnalysis>
class RangeManager : public ManagerBase {
 public:
  static Self* Instance() { return instance_; }

  void Awake() override {
    instance_ = static_cast<Self*>(this);
    detail::LogManagerReady(Range);
  }

  void SendMsg(MsgBase& msg) override {
    if (msg.GetManager() == Range) {
      Deliver(msg);
    } else {
      detail::ToRouter(msg, RouteViaAnalysis);
    }
  }

 protected:
  ~RangeManager() override {
    if (instance_ == this) instance_ = nullptr;
  }

 private:
  inline static Self* instance_ = nullptr;
};

// A manager that also keeps a name registry of scene objects for scripts (GameManager, AssetManager and
// LuaManager, each its own). Its GetGameObject(name) hides the component's GetGameObject(); the
// manager's own object is reached as a Component.
template <class Self, ManagerID Range, bool RouteViaAnalysis>
class NamedRangeManager : public RangeManager<Self, Range, RouteViaAnalysis> {
 public:
  engine::GameObject* GetGameObject(std::string_view name) const { return members_.Get(name); }
  void RegisterGameObject(std::string name, engine::GameObject* obj) {
    members_.Register(std::move(name), obj);
  }
  void UnRegistGameObject(std::string_view name) { members_.Remove(name); }

 private:
  ObjectNames members_;
};

// Owns IDs below 3000; nothing of the client registers here. Applies the engine settings when it wakes:
// run in background, 40 frames per second, the screen never sleeps.
class GameManager : public NamedRangeManager<GameManager, ManagerID::GameManager, false> {
  ENGINE_COMPONENT(GameManager)

 public:
  static constexpr int kTargetFrameRate = 40;

  void Awake() override;
};

class UIManager : public RangeManager<UIManager, ManagerID::UIManager, false> {
  ENGINE_COMPONENT(UIManager)
};

// The audio module keeps its clips, volumes and sources in a manager derived from this one.
class AudioManager : public RangeManager<AudioManager, ManagerID::AudioManager, false> {
  ENGINE_COMPONENT(AudioManager)
};

class AssetManager : public NamedRangeManager<AssetManager, ManagerID::AssetManager, false> {
  ENGINE_COMPONENT(AssetManager)
};

// The bus side only; the network module's net::NetManager adds the TCP client and its status.
class NetManager : public RangeManager<NetManager, ManagerID::NetManager, true> {
  ENGINE_COMPONENT(NetManager)
};

class LuaManager : public NamedRangeManager<LuaManager, ManagerID::LuaManager, true> {
  ENGINE_COMPONENT(LuaManager)
};

}  // namespace framework
