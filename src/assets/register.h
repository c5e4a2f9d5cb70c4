#pragma once
// Registers the asset components in the engine's component registry (replacing the framework's
// placeholders of the same names) and exposes the asset records to scripts. The program calls it once at
// start, after hotupdate::RegisterComponents().

namespace assets {

void RegisterComponents();

// The binding files of this folder, one per exposed class.
void BindMsgAssetRes();

}  // namespace assets
