#pragma once
// Scene-wide settings of how the scene would be drawn. Nothing is drawn headless; the values are kept so
// that scripts switching them, and whatever renders the scene, agree on one state. Main thread only.

namespace engine {

class RenderSettings {
 public:
  RenderSettings() = delete;

  // Distance fog over the scene; off until switched on.
  static bool Fog() { return fog_; }
  static void SetFog(bool on) { fog_ = on; }

 private:
  static inline bool fog_ = false;
};

}  // namespace engine
