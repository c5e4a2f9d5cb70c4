#pragma once
// Registers the script utilities (CommonTool, Billboard, ScaleMesh) in the engine's component registry
// and exposes them to scripts (docs/scripting.md). The program calls it once at start, after the
// hot-update registrations; calling it again is harmless.

namespace gameplay {

void RegisterUtilComponents();

// The binding files of this folder, one per exposed class.
void BindCommonTool();
void BindBillboard();
void BindScaleMesh();

}  // namespace gameplay
