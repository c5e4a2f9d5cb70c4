#pragma once
// Registers every component type of the engine with its component registry, so scene files, templates
// and scripts can name them. The program calls each module's RegisterComponents() at start, in
// dependency order (the engine's first); calling it again is harmless.

namespace engine {

void RegisterComponents();

}  // namespace engine
