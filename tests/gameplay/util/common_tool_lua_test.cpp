// What scripts see of CommonTool, Billboard and ScaleMesh: errors where the decoder finds no Base64, the
// four interface animations' values and timing under Engine::Step, and the two components per frame.

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <numbers>

#include "engine/image.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/slider.h"
#include "engine/transform.h"
#include "gameplay/util/billboard.h"
#include "gameplay/util/scale_mesh.h"
#include "tween/tween.h"
#include "util_fixture.h"

namespace gameplay {
namespace {

TEST_F(UtilLuaTest, ScriptsReachTheConstantsAndTheAnglesAfterTheFirstFrame) {
  EXPECT_EQ(Eval<int>("return CommonTool.DR_UPLEFT"), 7);
  EXPECT_EQ(Eval<int>("return tool:GetAngleByTan(2, 0, 1, 5)"), 0);
  engine_.Step();
  EXPECT_EQ(Eval<int>("return tool:GetAngleByTan(2, 0, 1, 5)"), 135);
  EXPECT_EQ(Eval<int>("return tool:GetAngleByTan(0/0, 0, 1, 5)"), 0);
  EXPECT_EQ(Eval<int>("return tool.angleValue[8]"), 315);
  EXPECT_EQ(Eval<double>("return tool:GetAngle(0, 1)"), -180.0);
  EXPECT_EQ(Eval<std::int64_t>("return CommonTool.ConvertToTicks('1970-01-01 08:00')"),
            Eval<std::int64_t>("return CommonTool.UnixStartTicks"));
}

TEST_F(UtilLuaTest, Base64DecodeOfNoBase64IsALuaError) {
  EXPECT_EQ(Eval<std::string>("return tool:Base64Encode('~~~')"), "fn5mingganzhifua");
  EXPECT_EQ(Eval<std::string>("return tool:Base64Decode(tool:Base64Encode('???'))"), "???");
  EXPECT_EQ(Eval<std::string>(R"(
    local ok, message = pcall(tool.Base64Decode, tool, 'fn5mingganzhifu')
    assert(not ok)
    return message)"),
            "Base64Decode: the text is not valid Base64");
  // Uncaught, it ends the script's step like any error.
  EXPECT_THROW(Run("tool:Base64Decode('a')"), std::exception);
}

TEST_F(UtilLuaTest, DOImageFadeWaitsOutItsDelayThenFades) {
  engine::GameObject* icon = engine::GameObject::Create("Icon");
  auto* image = icon->AddComponent<engine::Image>();
  Run("tool:DOImageFade(GameObject.Find('Icon'), 0, 1.0, 0.5)");
  engine_.Step(0.25);
  engine_.Step(0.25);
  EXPECT_FLOAT_EQ(image->color.a, 1.0f);  // still in its delay
  engine_.Step(0.5);
  EXPECT_FLOAT_EQ(image->color.a, 0.25f);  // half way, eased out along a quadratic: 1 - 0.75
  engine_.Step(0.5);
  EXPECT_EQ(image->color.a, 0.0f);
  EXPECT_EQ(tween::ActiveCount(), 0u);
}

TEST_F(UtilLuaTest, DoToSliderFloatEndsAtTheProgressAndIsDiscarded) {
  auto* slider = engine::GameObject::Create("Bar")->AddComponent<engine::Slider>();
  slider->SetValue(0.2f);
  int heard = 0;
  slider->onValueChanged.AddListener([&](float) { ++heard; });
  Run("tool:DoToSliderFloat(GameObject.Find('Bar'), 0.8, 0.4)");
  engine_.Step(0.2);
  EXPECT_GT(slider->Value(), 0.2f);
  EXPECT_LT(slider->Value(), 0.8f);
  engine_.Step(0.2);
  EXPECT_FLOAT_EQ(slider->Value(), 0.8f);
  EXPECT_EQ(tween::ActiveCount(), 0u);
  EXPECT_EQ(heard, 2);
}

TEST_F(UtilLuaTest, MoveUpDownGoesUpThenBackEachEasedOutAlongASine) {
  auto* rect = engine::GameObject::Create("Arrow")->AddComponent<engine::RectTransform>();
  rect->anchoredPosition = {5.0f, 0.0f};
  Run("tool:MoveUpDownInOutSine(GameObject.Find('Arrow'), 0, 40, 1.0)");
  const float outSineHalf = static_cast<float>(std::sin(0.5 * std::numbers::pi / 2));
  engine_.Step(0.5);
  EXPECT_NEAR(rect->anchoredPosition.y, 40.0f * outSineHalf, 1e-4);
  engine_.Step(0.5);
  EXPECT_EQ(rect->anchoredPosition.y, 40.0f);
  engine_.Step(0.5);
  EXPECT_NEAR(rect->anchoredPosition.y, 40.0f - 40.0f * outSineHalf, 1e-4);
  engine_.Step(0.5);
  EXPECT_EQ(rect->anchoredPosition.y, 0.0f);
  EXPECT_EQ(rect->anchoredPosition.x, 5.0f);  // only y moves
  EXPECT_EQ(tween::ActiveCount(), 0u);        // played once
  engine_.Step(1.0);
  EXPECT_EQ(rect->anchoredPosition.y, 0.0f);
}

TEST_F(UtilLuaTest, DOAnchorPosMovesAfterItsDelayWithoutSnapping) {
  auto* rect = engine::GameObject::Create("Panel")->AddComponent<engine::RectTransform>();
  Run("tool:DOAnchorPos(GameObject.Find('Panel'), Vector3(10.5, -20.25), 1.0, 0.5)");
  engine_.Step(0.5);
  EXPECT_EQ(rect->anchoredPosition, glm::vec2(0.0f));
  engine_.Step(0.5);
  EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 10.5f * 0.75f);  // no snapping to whole numbers
  engine_.Step(0.5);
  EXPECT_EQ(rect->anchoredPosition, glm::vec2(10.5f, -20.25f));
}

TEST_F(UtilLuaTest, AnAnimationOnAnObjectWithoutTheElementStartsNothing) {
  engine::GameObject::Create("Bare");
  engine::LogCapture capture;
  Run("tool:DOImageFade(GameObject.Find('Bare'), 0, 1, 0) tool:MoveUpDownInOutSine(nil, 0, 1, 1)");
  EXPECT_EQ(tween::ActiveCount(), 0u);
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error),
            (std::vector<std::string>{
                "tween: FadeTo has no target (it is empty or destroyed); nothing is tweened",
                "tween: AnchorPosYTo has no target (it is empty or destroyed); nothing is tweened"}));
}

TEST_F(UtilLuaTest, BillboardKeepsItsFirstWorldOrientationWhileItsParentTurns) {
  engine::GameObject* figure = engine::GameObject::Create("Figure");
  engine::GameObject* plate = engine::GameObject::Create("Plate", figure);
  const glm::quat start = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
  plate->GetTransform().SetRotation(start);
  auto* billboard = plate->AddComponent<Billboard>();
  engine_.Step();
  EXPECT_NEAR(billboard->angle.y, 30.0f, 1e-4);
  for (int frame = 1; frame <= 3; ++frame) {
    figure->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(40.0f * frame), glm::vec3(0, 0, 1)));
    engine_.Step();
    const glm::quat now = plate->GetTransform().Rotation();
    EXPECT_NEAR(std::abs(glm::dot(now, start)), 1.0f, 1e-5) << frame;
  }
  Run("GameObject.Find('Figure/Plate'):GetComponent('Billboard'):Rot(GameObject.Find('Figure'))");
  EXPECT_EQ(Eval<double>("return GameObject.Find('Figure/Plate'):GetComponent('Billboard').angle.z"),
            billboard->angle.z);
}

TEST_F(UtilLuaTest, ScaleMeshSetsTheScaleOfItsObjectsAfterEveryFrame) {
  engine::GameObject* a = engine::GameObject::Create("A");
  engine::GameObject* b = engine::GameObject::Create("B");
  auto* scale = engine::GameObject::Create("Scaler")->AddComponent<ScaleMesh>();
  Run("local s = GameObject.Find('Scaler'):GetComponent('ScaleMesh') "
      "s.objList = {GameObject.Find('A'), GameObject.Find('B')} s.ScaleValue = 2.5");
  ASSERT_EQ(scale->objList.size(), 2u);
  engine_.Step();
  EXPECT_EQ(a->GetTransform().LocalScale(), glm::vec3(2.5f));
  b->GetTransform().SetLocalScale(glm::vec3(7.0f));  // whatever changes it in the frame
  engine::Destroy(a);
  engine_.Step();
  EXPECT_EQ(b->GetTransform().LocalScale(), glm::vec3(2.5f));
}

}  // namespace
}  // namespace gameplay
