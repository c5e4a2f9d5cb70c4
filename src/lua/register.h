#pragma once
// Registers the Lua host's components (with their scene fields) in the engine's component registry and
// exposes them to scripts, together with the engine's and the framework's classes (which the host's
// scripts stand on). The program calls it once at start, after framework::RegisterComponents(); calling
// it again does nothing new.

namespace lua {

void RegisterComponents();

// The binding files of this folder, one per exposed class.
void BindInjections();
void BindLuaInterface();
void BindLuaBehaviour();
void BindLuaDelayAction();
void BindLongPress();
void BindScrollRectBehaviour();
void BindGameObjectTool();
void BindTextAnimationTool();
// The tweens of src/tween, which know nothing of Lua (tween_lua.cpp).
void BindTween();
void BindChannelSession();
void BindChannelTapTap();
void BindChannelAddiction();
void BindClipboardTool();

}  // namespace lua
