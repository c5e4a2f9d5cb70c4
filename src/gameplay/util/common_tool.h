#pragma once
// The scripts' toolbox on a scene object: direction and angle arithmetic for map figures, clocks, text
// and byte conversions, the substituted Base64, the scene's fog, stored volumes, the device identifier,
// and four short interface animations on the tweening layer. Main thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"

namespace gameplay {

class CommonTool : public engine::Component {
  ENGINE_COMPONENT(CommonTool)

 public:
  // Directions, clockwise from up.
  static constexpr int DR_UP = 0;
  static constexpr int DR_UPRIGHT = 1;
  static constexpr int DR_RIGHT = 2;
  static constexpr int DR_DOWNRIGHT = 3;
  static constexpr int DR_DOWN = 4;
  static constexpr int DR_DOWNLEFT = 5;
  static constexpr int DR_LEFT = 6;
  static constexpr int DR_UPLEFT = 7;

  // The angle of each direction in degrees: all 0 until Start, then 45 x direction.
  std::array<int, 8> angleValue{};

  void Start() override;

  // --- Directions and angles ---
  // angleValue of the direction from (currentX, currentY) to (targetX, targetY), y growing upward; any
  // coordinate that is not a number gives DR_UP's entry.
  int GetAngleByTan(double targetX, double targetY, double currentX, double currentY) const;
  // The direction alone (the index into angleValue).
  static int DirectionTo(double targetX, double targetY, double currentX, double currentY);
  // -(atan2(dy, dx) in degrees + 90).
  static double GetAngle(double dx, double dy);

  // --- Clocks (milliseconds) ---
  // CalculateTools::ConvertToTicks: a date and time as milliseconds since 0001-01-01, 0 when none.
  static std::int64_t ConvertToTicks(std::string_view str);
  // Local milliseconds now minus those of 1970-01-01 08:00: Unix milliseconds on a device at UTC+8.
  static std::int64_t UnixMSecondsNow();
  // The frame clock times 1000, multiplied as a 32-bit float, truncated.
  static std::int64_t CurremtMSeconds();
  // The wall clock UnixMSecondsNow reads; tests set a fixed one. An empty function restores the system's.
  using WallClock = std::function<std::chrono::system_clock::time_point()>;
  static void SetWallClock(WallClock clock);

  // --- Scene and device ---
  static void FogOn();
  static void FogOff();
  // Active in the scene, its parents included; false for nil or a destroyed object.
  static bool IsActive(const engine::GameObject* obj);
  static std::string GetDeviceID();
  // The account service address is one of the developers' own network ("192.168.0").
  static bool IsLocalServer();
  // The stored volumes, 1 when never stored.
  static float GetMusicVolume();
  static float GetSoundVolume();
  static constexpr std::string_view kMusicVolumeKey = "musicVolume";
  static constexpr std::string_view kSoundVolumeKey = "soundVolume";

  // --- Texts and bytes (text_codec.h) ---
  static std::string GetBytes(std::string_view str);
  static std::string GetString(std::string_view bytes);
  static std::string Base64Encode(std::string_view value);
  // None for a text that is no Base64 after the substitutions; scripts get a Lua error then.
  static std::optional<std::string> Base64Decode(std::string_view value);

  // The logical bundle names of a scene's record, in the record's order.
  static std::vector<std::string> ReadRecord(std::string_view sceneName);

  // --- Interface animations (tweening layer; none loops, none snaps) ---
  // The alpha of the object's Image to endValue over durTime seconds, after delayTime.
  static void DOImageFade(engine::GameObject* transform, float endValue, double durTime, double delayTime);
  // The object's Slider value from where it is to endProgress over aniTime seconds.
  static void DoToSliderFloat(engine::GameObject* obj, float endProgress, double aniTime);
  // The anchored y of the object's RectTransform to endValue over duration, then back to startValue over
  // duration, each step eased out along a sine.
  static void MoveUpDownInOutSine(engine::GameObject* itemObj, float startValue, float endValue,
                                  double duration);
  // The anchored position of the object's RectTransform to endPos over duration seconds, after delayTime.
  static void DOAnchorPos(engine::GameObject* obj, glm::vec2 endPos, double duration, double delayTime);
};

}  // namespace gameplay
