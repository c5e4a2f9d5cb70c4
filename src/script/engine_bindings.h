#pragma once
// The engine's part of what scripts can reach: objects and their children, names, active state,
// components by type name, positions, UI text, text assets, the log, the game clock and the
// application's quit. Each class is
// exposed in its own binding file of this folder (the engine itself does not know Lua).

#include <string_view>

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace script {

// GetComponent for scripts (GameObject's and Component's): the component of `object` of type
// `typeName` or one derived from it. A name that no component type has is a script's mistake, said once
// per name with the calling script's place; an existing type the object lacks is a silent nil.
engine::Component* ScriptGetComponent(const engine::GameObject& object, std::string_view typeName);

// Exposes every engine class below; safe to call more than once.
void RegisterEngineBindings();

void BindObject();         // Object: IsAlive
void BindGameObject();     // GameObject
void BindComponent();      // Component
void BindVector3();        // Vector3 (glm::vec3)
void BindText();           // Text (UI label): its scene fields
void BindButton();         // Button: onClick, Click, interactable, pressPosition
void BindSlider();         // Slider: value and its range, onValueChanged
void BindTextAsset();      // TextAsset
void BindDebug();          // Debug: the log at its three levels
void BindTime();           // Time: the game clock
void BindApplication();    // Application: Quit([exitCode]), onPause, onBack
void BindVector2();        // Vector2 (glm::vec2)
void BindColor();          // Color (glm::vec4, RGBA 0..1)
void BindRectTransform();  // RectTransform: its scene fields
void BindImage();          // Image: colour, fill amount, sprite
void BindPrefs();          // PlayerPrefs: the engine's key-value store
void BindJson();           // Json: Decode and Encode

// Stand-ins for the static classes that have no C++ class of their own.
struct DebugApi {};
struct TimeApi {};
struct ApplicationApi {};
struct PrefsApi {};
struct JsonApi {};

}  // namespace script
