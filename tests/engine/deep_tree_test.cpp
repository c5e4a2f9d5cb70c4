// Trees of hostile shape: a chain far deeper than any call stack would hold, and lists of a hundred
// thousand siblings or roots. Every walk must keep the documented orders without recursing, and taking
// objects out of their lists must cost work linear in their number.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/child_list.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/registry_builder.h"
#include "engine/scene.h"

namespace {

using engine::GameObject;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kChainDepth = 50'000;  // the sanitizer's checks make every object slow, not the walks deep
#else
constexpr int kChainDepth = 200'000;
#endif

// What the chain's components heard, by depth, in the order heard.
struct Heard {
  std::vector<int> awake, enable, disable, destroy;
  void Clear() { *this = {}; }
};
Heard heard;

class DepthMark : public engine::Component {
  ENGINE_COMPONENT(DepthMark)

 public:
  int depth = 0;
  void Awake() override { heard.awake.push_back(depth); }
  void OnEnable() override { heard.enable.push_back(depth); }
  void OnDisable() override { heard.disable.push_back(depth); }
  void OnDestroy() override { heard.destroy.push_back(depth); }
};

std::vector<int> ZeroTo(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    v[static_cast<std::size_t>(i)] = i;
  return v;
}

class DeepTreeTest : public ::testing::Test {
 protected:
  DeepTreeTest() {
    engine::ComponentRegistry::Instance().Register<DepthMark>().Field("depth", &DepthMark::depth);
    heard.Clear();
  }
  ~DeepTreeTest() override { heard.Clear(); }

  // links "link0" (the root) to "link<depth-1>", each the only child of the one before, each one unit
  // to the right of its parent and carrying a DepthMark; built asleep and woken at once.
  GameObject* BuildChain(int depth) {
    GameObject* root = GameObject::Create("link0");
    root->SetActive(false);
    GameObject* last = nullptr;
    for (int i = 0; i < depth; ++i) {
      last = i == 0 ? root : GameObject::Create("link" + std::to_string(i), last);
      last->GetTransform().SetLocalPosition({1.0f, 0.0f, 0.0f});
      last->AddComponent<DepthMark>()->depth = i;
    }
    root->SetActive(true);
    return root;
  }

  engine::Engine engine;
};

TEST_F(DeepTreeTest, ADeepChainIsWokenFoundCopiedAndDestroyedInHierarchyOrder) {
  std::size_t liveBefore = engine::Object::LiveCount();
  GameObject* root = BuildChain(kChainDepth);
  EXPECT_EQ(heard.awake, ZeroTo(kChainDepth));
  EXPECT_EQ(heard.enable, ZeroTo(kChainDepth));

  const std::string deepest = "link" + std::to_string(kChainDepth - 1);
  GameObject* tip = GameObject::Find(deepest);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->Name(), deepest);
  std::string path = tip->Path();
  EXPECT_EQ(path.substr(0, 12), "link0/link1/");
  EXPECT_EQ(path.substr(path.size() - deepest.size() - 1), "/" + deepest);
  EXPECT_EQ(tip->GetTransform().Position().x, static_cast<float>(kChainDepth));
  EXPECT_EQ(tip->GetTransform().LossyScale(), glm::vec3(1.0f));

  auto marks = root->GetComponentsInChildren<DepthMark>();
  ASSERT_EQ(marks.size(), static_cast<std::size_t>(kChainDepth));
  EXPECT_EQ(marks.back()->depth, kChainDepth - 1);

  heard.Clear();
  root->SetActive(false);
  EXPECT_EQ(heard.disable, ZeroTo(kChainDepth));
  EXPECT_EQ(GameObject::Find(deepest), nullptr);
  root->SetActive(true);
  EXPECT_EQ(heard.enable, ZeroTo(kChainDepth));
  EXPECT_TRUE(heard.awake.empty());

  heard.Clear();
  GameObject* copy = engine::Instantiate(*root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "link0(Clone)");
  EXPECT_EQ(heard.awake, ZeroTo(kChainDepth));
  EXPECT_EQ(copy->GetComponentsInChildren<DepthMark>().size(), static_cast<std::size_t>(kChainDepth));
  // The chain and its copy: an object and a mark for every link of each.
  EXPECT_EQ(liveBefore + 4u * kChainDepth, engine::Object::LiveCount());

  // The tree leaves the hierarchy whole (OnDisable for all), then OnDestroy parent before children.
  heard.Clear();
  engine::Destroy(copy);
  engine.Step();
  EXPECT_EQ(heard.disable, ZeroTo(kChainDepth));
  EXPECT_EQ(heard.destroy, ZeroTo(kChainDepth));
  EXPECT_EQ(liveBefore + 2u * kChainDepth, engine::Object::LiveCount());

  // Moving the chain under another object and back runs the same calls as SetActive.
  GameObject* holder = GameObject::Create("holder");
  holder->SetActive(false);
  heard.Clear();
  root->SetParent(holder);
  EXPECT_EQ(heard.disable, ZeroTo(kChainDepth));
  root->SetParent(nullptr);
  EXPECT_EQ(heard.enable, ZeroTo(kChainDepth));
}

TEST_F(DeepTreeTest, AnEngineEndsWithADeepChainInPlace) {
  std::size_t liveBefore = engine::Object::LiveCount();
  {
    engine::Engine inner;
    BuildChain(kChainDepth);
    heard.Clear();
  }
  EXPECT_EQ(heard.disable, ZeroTo(kChainDepth));
  EXPECT_EQ(heard.destroy, ZeroTo(kChainDepth));
  EXPECT_EQ(engine::Object::LiveCount(), liveBefore);
}

TEST_F(DeepTreeTest, ADeepChainIsWrittenAsATemplate) {
  constexpr int kDepth = kChainDepth;
  GameObject* root = BuildChain(kDepth);
  nlohmann::json tree = engine::SerializeTemplate(*root);
  const nlohmann::json* node = &tree["objects"][0];
  int depth = 1;
  while (!(*node)["children"].empty()) {
    node = &(*node)["children"][0];
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ((*node)["name"], "link" + std::to_string(kDepth - 1));
  EXPECT_EQ((*node)["components"][0]["fields"]["depth"], kDepth - 1);
}

// Taking n objects out of one list, in any order, squeezes each list entry a bounded number of times.
constexpr int kSiblings = 100'000;

std::vector<std::string> ChildNames(const GameObject& parent) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < parent.ChildCount(); ++i)
    names.push_back(parent.Child(i)->Name());
  return names;
}

TEST_F(DeepTreeTest, DestroyingManySiblingsInOneFrameIsLinearAndKeepsTheOrder) {
  GameObject* parent = GameObject::Create("parent");
  std::vector<GameObject*> children;
  for (int i = 0; i < kSiblings; ++i)
    children.push_back(GameObject::Create(std::to_string(i), parent));
  // Every other one first, front to back, then the whole list but three from the front.
  std::uint64_t squeezedBefore = engine::ChildList::EntriesSqueezed();
  for (int i = 0; i < kSiblings; i += 2)
    engine::Destroy(children[static_cast<std::size_t>(i)]);
  engine.Step();
  EXPECT_EQ(parent->ChildCount(), static_cast<std::size_t>(kSiblings / 2));
  EXPECT_EQ(parent->Child(0)->Name(), "1");
  EXPECT_EQ(parent->Child(1)->Name(), "3");
  EXPECT_EQ(parent->Child(kSiblings / 2 - 1)->Name(), std::to_string(kSiblings - 1));
  for (int i = 7; i < kSiblings; i += 2)
    engine::Destroy(children[static_cast<std::size_t>(i)]);
  engine.Step();
  EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"1", "3", "5"}));
  EXPECT_LE(engine::ChildList::EntriesSqueezed() - squeezedBefore, 2u * kSiblings);
}

TEST_F(DeepTreeTest, MovingManySiblingsAwayIsLinearAndKeepsTheOrder) {
  GameObject* from = GameObject::Create("from");
  GameObject* to = GameObject::Create("to");
  std::vector<GameObject*> children;
  for (int i = 0; i < kSiblings; ++i)
    children.push_back(GameObject::Create(std::to_string(i), from));
  std::uint64_t squeezedBefore = engine::ChildList::EntriesSqueezed();
  for (int i = 0; i < kSiblings; ++i)
    if (i % 1000 != 0) children[static_cast<std::size_t>(i)]->SetParent(to);
  EXPECT_EQ(from->ChildCount(), static_cast<std::size_t>(kSiblings / 1000));
  EXPECT_EQ(from->Child(1)->Name(), "1000");
  EXPECT_EQ(to->ChildCount(), static_cast<std::size_t>(kSiblings - kSiblings / 1000));
  EXPECT_EQ(to->Child(0)->Name(), "1");
  EXPECT_EQ(to->Child(999)->Name(), "1001");
  EXPECT_LE(engine::ChildList::EntriesSqueezed() - squeezedBefore, 2u * kSiblings);
}

TEST_F(DeepTreeTest, AnEngineEndsWithManyRootsInLinearWork) {
  constexpr int kRoots = 160'000;
  std::uint64_t squeezedBefore = engine::ChildList::EntriesSqueezed();
  std::size_t liveBefore = engine::Object::LiveCount();
  {
    engine::Engine inner;
    for (int i = 0; i < kRoots; ++i)
      GameObject::Create("root")->AddComponent<DepthMark>()->depth = i;
    heard.Clear();
  }
  EXPECT_EQ(heard.destroy, ZeroTo(kRoots));
  EXPECT_EQ(engine::Object::LiveCount(), liveBefore);
  EXPECT_LE(engine::ChildList::EntriesSqueezed() - squeezedBefore, 2u * kRoots);
}

TEST_F(DeepTreeTest, DestroyAllOfManyRootsIsLinear) {
  constexpr int kRoots = 160'000;
  for (int i = 0; i < kRoots; ++i)
    GameObject::Create("root");
  std::uint64_t squeezedBefore = engine::ChildList::EntriesSqueezed();
  engine.DestroyAll();
  EXPECT_TRUE(engine.Roots().empty());
  EXPECT_LE(engine::ChildList::EntriesSqueezed() - squeezedBefore, 2u * kRoots);
}

}  // namespace
