/*
 * Makes the Lua host's components known in two separate places. RegisterTypes describes them and
 * their scene fields to the engine's component registry, and the Bind functions then expose
 * classes to scripts. RegisterComponents runs both halves in that order, with the framework's own
 * bindings between them.
 */
#include "lua/register.h"

#include "engine/registry_builder.h"
#include "engine/text_asset.h"
#include "framework/lua_bindings.h"
#include "framework/mono_base.h"
#include "lua/game_object_tool.h"
#include "lua/channel_addiction.h"
#include "lua/channel_session.h"
#include "lua/channel_taptap.h"
#include "lua/clipboard_tool.h"
#include "lua/injection.h"
#include "lua/long_press.h"
#include "lua/lua_behaviour.h"
#include "lua/lua_delay_action.h"
#include "lua/lua_interface.h"
#include "lua/scroll_rect_behaviour.h"
#include "lua/text_animation_tool.h"

namespace lua {

namespace {

// Lists only the fields that a scene supplies. State made at run time, such as scriptEnv or the
// press state of LongPress, is left out.
void RegisterTypes() {
  auto& registry = engine::ComponentRegistry::Instance();
  // The four injection structs come before the components, whose injection fields are vectors of
  // them.
  registry.RegisterStruct<Injection>().Field("name", &Injection::name).Field("value", &Injection::value);
  registry.RegisterStruct<NumberInjection>()
      .Field("name", &NumberInjection::name)
      .Field("value", &NumberInjection::value);
  registry.RegisterStruct<InjectionObj>()
      .Field("name", &InjectionObj::name)
      .Field("value", &InjectionObj::value);
  registry.RegisterStruct<StringInjection>()
      .Field("name", &StringInjection::name)
      .Field("value", &StringInjection::value);

  registry.Register<LuaInterface>()
      .Base<framework::LuaBase>()
      .Base<framework::MonoBase>()
      .Field("luaScript", &LuaInterface::luaScript)
      .Field("injections", &LuaInterface::injections)
      .Field("numberInjections", &LuaInterface::numberInjections);
  registry.Register<LuaBehaviour>()
      .Field("luaScript", &LuaBehaviour::luaScript)
      .Field("injections", &LuaBehaviour::injections)
      .Field("stringInjections", &LuaBehaviour::stringInjections);
  registry.Register<LuaDelayAction>()
      .Base<framework::LuaBase>()
      .Base<framework::MonoBase>()
      .Field("luaScript", &LuaDelayAction::luaScript)
      .Field("injections", &LuaDelayAction::injections);
  // A durTime supplied through this field lasts only until LongPress::Awake, which sets it to 2.0.
  registry.Register<LongPress>()
      .Field("luaScript", &LongPress::luaScript)
      .Field("injections", &LongPress::injections)
      .Field("durTime", &LongPress::durTime);
  registry.Register<ScrollRectBehaviour>()
      .Field("luaScript", &ScrollRectBehaviour::luaScript)
      .Field("injections", &ScrollRectBehaviour::injections)
      .Field("durTime", &ScrollRectBehaviour::durTime);
  registry.Register<GameObjectTool>();
  registry.Register<TextAnimationTool>();
  registry.Register<ChannelSession>()
      .Field("userName", &ChannelSession::userName)
      .Field("deviceID", &ChannelSession::deviceID)
      .Field("avatar", &ChannelSession::avatar);
  registry.Register<ChannelTapTap>();
  registry.Register<ChannelAddiction>()
      .Field("gameIdentifier", &ChannelAddiction::gameIdentifier)
      .Field("useTimeLimit", &ChannelAddiction::useTimeLimit)
      .Field("usePaymentLimit", &ChannelAddiction::usePaymentLimit)
      .Field("showSwitchAccount", &ChannelAddiction::showSwitchAccount)
      .Field("startup", &ChannelAddiction::startup);
  registry.Register<ClipboardTool>();
}

}  // namespace

// A new component that scripts also use needs an entry in RegisterTypes and a Bind call here.
// BindTween has no counterpart in RegisterTypes.
void RegisterComponents() {
  RegisterTypes();
  // Comes before this folder's bindings because they build on framework classes: LuaInterface and
  // LuaDelayAction, for example, derive from framework::LuaBase.
  framework::RegisterLuaBindings();
  BindInjections();
  BindLuaInterface();
  BindLuaBehaviour();
  BindLuaDelayAction();
  BindLongPress();
  BindScrollRectBehaviour();
  BindTween();
  BindGameObjectTool();
  BindTextAnimationTool();
  BindChannelSession();
  BindChannelTapTap();
  BindChannelAddiction();
  BindClipboardTool();
}

}  // namespace lua
