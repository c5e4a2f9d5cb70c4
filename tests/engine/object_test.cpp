// Objects, weak handles, the hierarchy and transforms.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/engine.h"

namespace enginetest {
namespace {

using engine::Engine;
using engine::GameObject;
using engine::Ref;

// Two empty components in one derivation chain, so the lookups below can tell a match through a
// base class from a match on the exact type.
class Plain : public engine::Component {
  ENGINE_COMPONENT(Plain)
};
class Special : public Plain {
  ENGINE_COMPONENT(Special)
};

// Destroy only marks the object, and the object with its component dies at the end of the next
// Step, so refs stay alive in between. A later object in the same slot must not bring the old ref
// back.
TEST(Objects, RefReadsEmptyAfterDestructionEvenWhenTheSlotIsReused) {
  Engine engine;
  GameObject* object = GameObject::Create("o");
  Ref<GameObject> ref(object);
  Ref<Plain> component(object->AddComponent<Plain>());
  engine::Destroy(object);
  EXPECT_TRUE(ref.Alive());  // until the end of the frame
  engine.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_FALSE(component.Alive());

  GameObject* reused = GameObject::Create("new");  // most likely takes the freed slot
  EXPECT_FALSE(ref.Alive());
  EXPECT_TRUE(Ref<GameObject>(reused).Alive());
  EXPECT_FALSE(Ref<GameObject>().Alive());
  EXPECT_FALSE(Ref<GameObject>(nullptr).Alive());
  // This handle was never given out and its first number is far beyond the few objects made here,
  // so it has to resolve to null.
  EXPECT_EQ(engine::Object::Resolve(engine::Handle{12345678, 1}), nullptr);
}

// Every way an object becomes marked for destruction or dies moves the ending count on, which is what
// a cache of live objects keyed on it relies on; a frame in which nothing ends leaves it where it was.
TEST(Objects, EveryEndingMovesTheEndingCountOn) {
  Engine engine;
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", parent);
  GameObject* other = GameObject::Create("other");
  auto* plain = other->AddComponent<Plain>();
  engine.Step();
  // Runs the change and tells whether the count rose. The comparison is "greater than", not "one
  // more", because a single change may end several objects.
  auto moved = [&](auto&& change) {
    const std::uint64_t before = engine::Object::EndingCount();
    change();
    return engine::Object::EndingCount() > before;
  };
  EXPECT_FALSE(moved([&] { engine.Step(); }));
  // One component moves the count twice: once here when it is marked, and again in the Step that
  // lets it die.
  EXPECT_TRUE(moved([&] { engine::Destroy(plain); }));
  EXPECT_TRUE(moved([&] { engine.Step(); }));  // the component dies
  GameObject* doomed = GameObject::Create("doomed");
  EXPECT_TRUE(moved([&] { engine::Destroy(doomed); }));
  // Nothing is destroyed by name here. The new object is born under a parent already marked, and
  // the next line moves a healthy one under it; both moves must count as an ending.
  EXPECT_TRUE(moved([&] { GameObject::Create("born doomed", doomed); }));
  EXPECT_TRUE(moved([&] { other->SetParent(doomed); }));
  EXPECT_TRUE(moved([&] { engine::Destroy(parent); }));
  // The mark reached the child through its parent. The pointer is still good to use because no
  // Step has run since.
  EXPECT_TRUE(engine::Ref<GameObject>(child).Get()->IsDestroying());
  EXPECT_TRUE(moved([&] { engine.Step(); }));
  EXPECT_FALSE(moved([&] { engine.Step(); }));
}

// As narrows a ref by the component's real type, while going from a derived type to its base needs
// no call.
TEST(Objects, RefConversions) {
  Engine engine;
  GameObject* object = GameObject::Create("o");
  Special* special = object->AddComponent<Special>();
  Ref<engine::Component> base(special);
  EXPECT_EQ(base.As<Special>().Get(), special);
  EXPECT_EQ(base.As<Plain>().Get(), special);
  Ref<Plain> widened = Ref<Special>(special);
  EXPECT_EQ(widened.Get(), special);
  // The object behind this ref is a Plain and no Special, so the narrowed ref is empty. The
  // component added here is also the second one counted below.
  EXPECT_FALSE(Ref<engine::Component>(object->AddComponent<Plain>()).As<Special>());
  EXPECT_EQ(object->GetComponent<Plain>(), special);  // derived types match, first added first
  EXPECT_EQ(object->GetComponents<Plain>().size(), 2u);
  // A component searches the object it sits on, so it can find itself.
  EXPECT_EQ(object->GetComponent<Special>()->GetComponent<Special>(), special);
}

TEST(Objects, FindByNameAndPathSeesOnlyActiveObjects) {
  Engine engine;
  GameObject* ui = GameObject::Create("UI");
  GameObject* panel = GameObject::Create("Panel", ui);
  GameObject* button = GameObject::Create("Button", panel);
  GameObject* hidden = GameObject::Create("Hidden", ui);
  GameObject::Create("Deep", hidden);
  // Only Hidden is switched off, but Deep below it becomes invisible to Find as well, both by bare
  // name and by path.
  hidden->SetActive(false);

  EXPECT_EQ(GameObject::Find("Button"), button);
  EXPECT_EQ(GameObject::Find("UI/Panel/Button"), button);
  // A leading slash is accepted and the path still starts at a root object.
  EXPECT_EQ(GameObject::Find("/UI/Panel"), panel);
  EXPECT_EQ(GameObject::Find("UI"), ui);
  EXPECT_EQ(GameObject::Find("Deep"), nullptr);
  EXPECT_EQ(GameObject::Find("UI/Hidden/Deep"), nullptr);
  EXPECT_EQ(GameObject::Find("UI/Nothing"), nullptr);
  EXPECT_EQ(GameObject::Find(""), nullptr);
  EXPECT_NE(ui->FindChild("Hidden/Deep"), nullptr);  // FindChild sees inactive objects
  EXPECT_EQ(ui->FindChild("Panel/Button"), button);
  EXPECT_EQ(ui->FindChild(""), nullptr);
  EXPECT_EQ(button->Path(), "UI/Panel/Button");
  // Counting and indexing include the inactive child, children keep the order in which they were
  // created, and an index past the end gives null.
  EXPECT_EQ(ui->ChildCount(), 2u);
  EXPECT_EQ(ui->Child(1), hidden);
  EXPECT_EQ(ui->Child(2), nullptr);
}

// The search starts with the object itself and skips inactive objects unless true is passed: one
// hit on root alone, two with the inactive child.
TEST(Objects, ComponentsInChildren) {
  Engine engine;
  GameObject* root = GameObject::Create("root");
  GameObject* off = GameObject::Create("off", root);
  off->AddComponent<Plain>();
  root->AddComponent<Plain>();
  off->SetActive(false);
  EXPECT_EQ(root->GetComponentsInChildren<Plain>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Plain>(true).size(), 2u);
}

TEST(Objects, TransformsComposeThroughParents) {
  Engine engine;
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", parent);
  auto& p = parent->GetTransform();
  auto& c = child->GetTransform();
  p.SetLocalPosition({10, 0, 0});
  p.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  p.SetLocalScale({2, 2, 2});
  c.SetLocalPosition({1, 0, 0});

  // The parent's scale applies first, then its rotation, then its position: (1, 0, 0) becomes (2,
  // 0, 0), turned by 90 degrees about z (0, 2, 0), and moved (10, 2, 0).
  glm::vec3 world = c.Position();
  EXPECT_TRUE(glm::all(glm::epsilonEqual(world, glm::vec3(10, 2, 0), 1e-5f))) << world.x << "," << world.y;
  EXPECT_TRUE(glm::all(glm::epsilonEqual(c.LossyScale(), glm::vec3(2, 2, 2), 1e-6f)));

  // Setting a world position runs the same chain backwards: (10, 4, 0) less the parent's position
  // is (0, 4, 0), turned back (4, 0, 0), and halved (2, 0, 0).
  c.SetPosition({10, 4, 0});
  EXPECT_TRUE(glm::all(glm::epsilonEqual(c.LocalPosition(), glm::vec3(2, 0, 0), 1e-5f)));
  glm::quat target = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 0, 1));
  c.SetRotation(target);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1 instead of the components.
  EXPECT_NEAR(glm::abs(glm::dot(c.Rotation(), target)), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::abs(glm::dot(c.LocalRotation(), p.LocalRotation())), 1.0f, 1e-5f);  // 90 more degrees

  // The local position (2, 0, 0) now counts from the world origin, so the child jumps there from
  // (10, 4, 0).
  child->SetParent(nullptr);  // keeps its local values
  EXPECT_TRUE(glm::all(glm::epsilonEqual(c.Position(), glm::vec3(2, 0, 0), 1e-5f)));
}

}  // namespace
}  // namespace enginetest
