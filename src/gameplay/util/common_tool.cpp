/*
 * Gives scripts a set of small helpers, many of which pass straight on to the calculation, codec,
 * settings and tween layers. Direction questions reduce two points to a pair of signs, look it up
 * in a table and, for an angle, use the result as an index into angleValue, which Start fills. All
 * instances share one wall clock, which SetWallClock replaces and UnixMSecondsNow reads.
 */
#include "gameplay/util/common_tool.h"

#include <cmath>

#include "engine/image.h"
#include "engine/prefs.h"
#include "engine/rect_transform.h"
#include "engine/render_settings.h"
#include "engine/slider.h"
#include "framework/settings.h"
#include "gameplay/util/text_codec.h"
#include "hotupdate/calculate_tools.h"
#include "net/u3d_util.h"
#include "tween/targets.h"

namespace gameplay {

namespace {

// Returned by reference, so that an assignment in SetWallClock is what the next UnixMSecondsNow
// sees; it starts out empty, which means the system clock.
CommonTool::WallClock& WallClockFunction() {
  static CommonTool::WallClock clock;
  return clock;
}

// -1, 0 or 1 for a below, equal to or above b; none when either is not a number.
std::optional<int> Compare(double a, double b) {
  if (a < b) return -1;
  if (a == b) return 0;
  if (a > b) return 1;
  return std::nullopt;
}

// A null object gives a Ref made from nullptr, so the animation helpers hand their starter an
// empty target instead of dereferencing the object.
template <class T>
engine::Ref<T> ComponentOf(engine::GameObject* object) {
  return engine::Ref<T>(object ? object->GetComponent<T>() : nullptr);
}

}  // namespace

void CommonTool::Start() {
  for (std::size_t i = 0; i < angleValue.size(); ++i)
    angleValue[i] = static_cast<int>(45 * i);
}

int CommonTool::DirectionTo(double targetX, double targetY, double currentX, double currentY) {
  // Rows: target x smaller, equal, larger; columns: target y below, equal, above.
  static constexpr int kDirections[3][3] = {
      {DR_DOWNLEFT, DR_LEFT, DR_UPLEFT},
      {DR_DOWN, DR_UP, DR_UP},
      {DR_DOWNRIGHT, DR_RIGHT, DR_UPRIGHT},
  };
  auto x = Compare(targetX, currentX);
  auto y = Compare(targetY, currentY);
  if (!x || !y) return DR_UP;
  // Adding 1 turns the signs -1 to 1 into indexes 0 to 2: target (3, 1) from (1, 1) compares as 1
  // and 0, so row 2, column 1 gives DR_RIGHT. Equal points land in the middle entry, DR_UP.
  return kDirections[*x + 1][*y + 1];
}

int CommonTool::GetAngleByTan(double targetX, double targetY, double currentX, double currentY) const {
  // DirectionTo returns only 0 to 7, so the index stays inside the array; DR_RIGHT, 2, gives 90
  // once Start has run.
  return angleValue[static_cast<std::size_t>(DirectionTo(targetX, targetY, currentX, currentY))];
}

double CommonTool::GetAngle(double dx, double dy) {
  // The factor turns radians into degrees: (1, 0) gives -(0 + 90) = -90 and (0, 1) gives -(90 +
  // 90) = -180.
  return -(std::atan2(dy, dx) * 57.29577951308232 + 90.0);
}

std::int64_t CommonTool::ConvertToTicks(std::string_view str) {
  return hotupdate::CalculateTools::ConvertToTicks(str);
}

std::int64_t CommonTool::UnixMSecondsNow() {
  const WallClock& clock = WallClockFunction();
  auto now = clock ? clock() : std::chrono::system_clock::now();
  return hotupdate::CalculateTools::LocalMSeconds(now) - hotupdate::CalculateTools::UnixStartTicks();
}

std::int64_t CommonTool::CurremtMSeconds() {
  return hotupdate::CalculateTools::CurremtMSeconds();
}

void CommonTool::SetWallClock(WallClock clock) {
  WallClockFunction() = std::move(clock);
}

void CommonTool::FogOn() {
  engine::RenderSettings::SetFog(true);
}

void CommonTool::FogOff() {
  engine::RenderSettings::SetFog(false);
}

bool CommonTool::IsActive(const engine::GameObject* obj) {
  return obj && obj->ActiveInHierarchy();
}

std::string CommonTool::GetDeviceID() {
  return net::U3DUtil::GetDeviceID();
}

bool CommonTool::IsLocalServer() {
  return framework::Settings::Current().accountHost.find("192.168.0") != std::string::npos;
}

float CommonTool::GetMusicVolume() {
  return engine::Prefs::Instance().GetFloat(kMusicVolumeKey, 1.0f);
}

float CommonTool::GetSoundVolume() {
  return engine::Prefs::Instance().GetFloat(kSoundVolumeKey, 1.0f);
}

std::string CommonTool::GetBytes(std::string_view str) {
  return Utf8Cleaned(str);
}

std::string CommonTool::GetString(std::string_view bytes) {
  return Utf8Cleaned(bytes);
}

std::string CommonTool::Base64Encode(std::string_view value) {
  return SubstitutedBase64Encode(value);
}

std::optional<std::string> CommonTool::Base64Decode(std::string_view value) {
  return SubstitutedBase64Decode(value);
}

std::vector<std::string> CommonTool::ReadRecord(std::string_view sceneName) {
  std::vector<std::string> names;
  // Only the names are kept, moved out of their entries; the file half is dropped.
  for (auto& [name, file] : hotupdate::CalculateTools::ReadRecordEntries(sceneName))
    names.push_back(std::move(name));
  return names;
}

void CommonTool::DOImageFade(engine::GameObject* transform, float endValue, double durTime,
                             double delayTime) {
  tween::FadeTo(ComponentOf<engine::Image>(transform), endValue, durTime).SetDelay(delayTime);
}

void CommonTool::DoToSliderFloat(engine::GameObject* obj, float endProgress, double aniTime) {
  tween::SliderValueTo(ComponentOf<engine::Slider>(obj), endProgress, aniTime);
}

void CommonTool::MoveUpDownInOutSine(engine::GameObject* itemObj, float startValue, float endValue,
                                     double duration) {
  auto rect = ComponentOf<engine::RectTransform>(itemObj);
  auto up = tween::AnchorPosYTo(rect, endValue, duration).SetEase(tween::Ease::OutSine);
  if (!up) return;  // no rectangle: the starter said so, and a second line would add nothing
  // startValue is only where the return step ends; nothing here puts the rectangle there first.
  auto back = tween::AnchorPosYTo(rect, startValue, duration).SetEase(tween::Ease::OutSine);
  tween::Sequence(up, back);
}

void CommonTool::DOAnchorPos(engine::GameObject* obj, glm::vec2 endPos, double duration, double delayTime) {
  tween::AnchorPosTo(ComponentOf<engine::RectTransform>(obj), endPos, duration).SetDelay(delayTime);
}

}  // namespace gameplay
