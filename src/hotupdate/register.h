#pragma once
// Registers the hot-update components in the engine's component registry and exposes them to scripts.
// The program calls it once at start, after lua::RegisterComponents().

namespace hotupdate {

void RegisterComponents();

// The binding files of this folder, one per exposed class.
void BindHotUpdateTool();
void BindPathTools();
void BindCalculateTools();

}  // namespace hotupdate
