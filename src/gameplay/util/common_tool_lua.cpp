/*
 * Exposes CommonTool to scripts: the direction constants, UnixStartTicks and ConvertToTicks sit on
 * the class itself, and the other entries are reached through a CommonTool object. Many of the
 * method lambdas take that object and ignore it, because the C++ function behind them is static;
 * the parameter only gives the binding the shape of a method. Object pointers are passed on
 * untested, so a null one is left to the CommonTool function to deal with.
 */
#include <stdexcept>

#include "gameplay/util/common_tool.h"
#include "gameplay/util/register.h"
#include "hotupdate/calculate_tools.h"
#include "script/class.h"

namespace gameplay {

void BindCommonTool() {
  // The static properties are given a getter and no setter, so this binding offers scripts no way
  // to assign them.
  script::Class<CommonTool>("CommonTool")
      .StaticProperty("DR_UP", [] { return CommonTool::DR_UP; })
      .StaticProperty("DR_UPRIGHT", [] { return CommonTool::DR_UPRIGHT; })
      .StaticProperty("DR_RIGHT", [] { return CommonTool::DR_RIGHT; })
      .StaticProperty("DR_DOWNRIGHT", [] { return CommonTool::DR_DOWNRIGHT; })
      .StaticProperty("DR_DOWN", [] { return CommonTool::DR_DOWN; })
      .StaticProperty("DR_DOWNLEFT", [] { return CommonTool::DR_DOWNLEFT; })
      .StaticProperty("DR_LEFT", [] { return CommonTool::DR_LEFT; })
      .StaticProperty("DR_UPLEFT", [] { return CommonTool::DR_UPLEFT; })
      .StaticProperty("UnixStartTicks", [] { return hotupdate::CalculateTools::UnixStartTicks(); })
      .Static("ConvertToTicks", [](std::string_view str) { return CommonTool::ConvertToTicks(str); })
      .Property("angleValue",
                [](const CommonTool& tool) {
                  // Builds a new vector by value, so a script that changes the list it received
                  // does not change the component's angleValue.
                  return std::vector<int>(tool.angleValue.begin(), tool.angleValue.end());
                })
      .Method("GetAngleByTan", &CommonTool::GetAngleByTan)
      .Method("GetAngle", [](CommonTool&, double dx, double dy) { return CommonTool::GetAngle(dx, dy); })
      .Method("UnixMSecondsNow", [](CommonTool&) { return CommonTool::UnixMSecondsNow(); })
      .Method("CurremtMSeconds", [](CommonTool&) { return CommonTool::CurremtMSeconds(); })
      .Method("FogOn", [](CommonTool&) { CommonTool::FogOn(); })
      .Method("FogOff", [](CommonTool&) { CommonTool::FogOff(); })
      .Method("IsActive", [](CommonTool&, engine::GameObject* obj) { return CommonTool::IsActive(obj); })
      .Method("GetBytes", [](CommonTool&, std::string_view str) { return CommonTool::GetBytes(str); })
      .Method("GetString", [](CommonTool&, std::string_view bytes) { return CommonTool::GetString(bytes); })
      .Method("Base64Encode",
              [](CommonTool&, std::string_view value) { return CommonTool::Base64Encode(value); })
      .Method("Base64Decode",
              [](CommonTool&, std::string_view value) {
                // Tests whether there is a result, not whether it is empty: a decoded empty string
                // is returned like any other, and only a missing result raises the error.
                auto decoded = CommonTool::Base64Decode(value);
                // The decoder's format error is the caller's to handle (pcall), as with any bad argument.
                if (!decoded) throw std::invalid_argument("Base64Decode: the text is not valid Base64");
                // Moves the text out of the local result, which is about to be destroyed;
                // returning *decoded without the move would copy it.
                return std::move(*decoded);
              })
      .Method("ReadRecord", [](CommonTool&, std::string_view scene) { return CommonTool::ReadRecord(scene); })
      .Method("GetDeviceID", [](CommonTool&) { return CommonTool::GetDeviceID(); })
      .Method("IsLocalServer", [](CommonTool&) { return CommonTool::IsLocalServer(); })
      .Method("GetMusicVolume", [](CommonTool&) { return CommonTool::GetMusicVolume(); })
      .Method("GetSoundVolume", [](CommonTool&) { return CommonTool::GetSoundVolume(); })
      .Method("DOImageFade",
              [](CommonTool&, engine::GameObject* transform, float endValue, double durTime,
                 double delayTime) { CommonTool::DOImageFade(transform, endValue, durTime, delayTime); })
      .Method("DoToSliderFloat",
              [](CommonTool&, engine::GameObject* obj, float endProgress, double aniTime) {
                // A statement without return, so the lambda yields nothing and scripts get no
                // handle to the running animation. The same holds for the other animation bindings
                // here.
                CommonTool::DoToSliderFloat(obj, endProgress, aniTime);
              })
      .Method(
          "MoveUpDownInOutSine",
          [](CommonTool&, engine::GameObject* itemObj, float startValue, float endValue, double duration) {
            CommonTool::MoveUpDownInOutSine(itemObj, startValue, endValue, duration);
          })
      .Method("DOAnchorPos",
              [](CommonTool&, engine::GameObject* obj, glm::vec3 endPos, double duration, double delayTime) {
                // Scripts pass a three-part vector, but an anchored position has two parts, so z
                // is dropped: (10, 20, 5) moves the object to (10, 20).
                CommonTool::DOAnchorPos(obj, glm::vec2(endPos.x, endPos.y), duration, delayTime);
              });
}

}  // namespace gameplay
