#pragma once
// What scripts reach of the network module. Each class is exposed in its own binding file beside it
// (X_lua.cpp); see docs/scripting.md for the members.

namespace net {

// Exposes every class below; safe to call more than once.
void RegisterLuaBindings();

void BindMsgTcpEvent();
void BindNetManager();
void BindNetMsgBehaviour();
void BindProtocolBehaviour();
void BindNetTool();
void BindU3DUtil();
void BindBot();

}  // namespace net
