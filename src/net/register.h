#pragma once
// Registers the network module with the program: its components with the engine's registry (scene files
// name them), net::NetManager as the manager of the network range (MsgCenter attaches it in place of the
// framework's plain one), and its classes with the Lua binding. Call after framework::RegisterComponents
// and before the first scene loads; calling it again is harmless.

namespace net {

void RegisterComponents();

}  // namespace net
