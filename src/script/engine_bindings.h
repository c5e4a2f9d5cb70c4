#pragma once
// The engine's part of what scripts can reach: objects and their children, names, active state,
// components by type name, positions, UI text, text assets, the log, the game clock and the
// application's quit. Each class is
// exposed in its own binding file of this folder (the engine itself does not know Lua).

namespace script {

// Exposes every engine class below; safe to call more than once.
void RegisterEngineBindings();

void BindObject();       // Object: IsAlive
void BindGameObject();   // GameObject
void BindComponent();    // Component
void BindVector3();      // Vector3 (glm::vec3)
void BindText();         // Text (UI label): its scene fields
void BindButton();       // Button: onClick, Click, interactable, pressPosition
void BindSlider();       // Slider: value and its range, onValueChanged
void BindTextAsset();    // TextAsset
void BindDebug();        // Debug: the log at its three levels
void BindTime();         // Time: the game clock
void BindApplication();  // Application: Quit([exitCode]), onPause, onBack

// Stand-ins for the static classes that have no C++ class of their own.
struct DebugApi {};
struct TimeApi {};
struct ApplicationApi {};

}  // namespace script
