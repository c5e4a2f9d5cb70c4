#pragma once
// What scripts reach of the framework: message records, the listener bases, the managers with their
// Instance and name registries, the router and the Session. Each class is exposed in its own binding
// file beside it (X_lua.cpp).

namespace framework {

// Exposes every class below; safe to call more than once.
void RegisterLuaBindings();

void BindMsgBase();
void BindLuaEventMsg();
void BindMsgAssetRes();
void BindMonoBase();  // MonoBase and the six listener bases
void BindManagers();  // ManagerBase, the six managers, MsgCenter
void BindGameUrl();
void BindVersionInfo();  // the account service's version record
void BindSession();

}  // namespace framework
