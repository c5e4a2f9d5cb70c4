#pragma once
// Registers the asset components in the engine's component registry (replacing the framework's
// placeholders of the same names). The asset records scripts send and read live with the bus, in
// framework/. The program calls it once at start, after hotupdate::RegisterComponents().

namespace assets {

void RegisterComponents();

}  // namespace assets
