#pragma once
// Registers every framework component type with the engine's component registry, so scene files and
// scripts can name them. The program calls each module's RegisterComponents() at start, in dependency
// order (framework first); calling it again is harmless.

namespace framework {

void RegisterComponents();

}  // namespace framework
