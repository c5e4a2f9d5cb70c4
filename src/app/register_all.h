#pragma once
// Every module's component types for the commands that read scenes or templates.

namespace app {

// In dependency order: a later module may replace a name an earlier one registered (the framework's
// placeholders). Calling it again is harmless.
void RegisterAllComponents();

}  // namespace app
