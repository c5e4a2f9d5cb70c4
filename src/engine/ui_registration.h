#pragma once
// Registers the engine's UI elements and the audio source with the component registry, with the fields
// scene files and templates set: RectTransform, Text, Image, Slider, Button, MeshRenderer (and its
// Material struct), SortingGroup, ScrollRect, AudioSource. Safe to call more than once. Main thread.

namespace engine {

void RegisterUiComponents();

}  // namespace engine
