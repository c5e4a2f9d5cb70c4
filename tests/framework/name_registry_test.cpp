// The scene-object name registries of GameManager, AssetManager and LuaManager.
#include "framework/bus_fixture.h"

namespace framework::testing {
namespace {

TEST_F(BusTest, FirstObjectRegisteredUnderANameStays) {
  auto* x = engine::GameObject::Create("x");
  auto* y = engine::GameObject::Create("y");
  auto* game = GameManager::Instance();
  game->RegisterGameObject("a", x);
  game->RegisterGameObject("a", y);
  EXPECT_EQ(game->GetGameObject("a"), x);
  game->UnRegistGameObject("a");
  EXPECT_EQ(game->GetGameObject("a"), nullptr);
  game->RegisterGameObject("a", y);
  EXPECT_EQ(game->GetGameObject("a"), y);
}

TEST_F(BusTest, AbsentNamesLookUpAsNoneAndRemoveAsNothing) {
  auto* x = engine::GameObject::Create("x");
  auto* lua = LuaManager::Instance();
  lua->RegisterGameObject("kept", x);
  EXPECT_EQ(lua->GetGameObject("missing"), nullptr);
  lua->UnRegistGameObject("missing");
  EXPECT_EQ(lua->GetGameObject("kept"), x);
  EXPECT_TRUE(capture_.Entries().empty());
}

TEST_F(BusTest, TheThreeRegistriesAreSeparate) {
  auto* g = engine::GameObject::Create("g");
  auto* s = engine::GameObject::Create("s");
  auto* l = engine::GameObject::Create("l");
  GameManager::Instance()->RegisterGameObject("same", g);
  AssetManager::Instance()->RegisterGameObject("same", s);
  EXPECT_EQ(LuaManager::Instance()->GetGameObject("same"), nullptr);
  LuaManager::Instance()->RegisterGameObject("same", l);
  EXPECT_EQ(GameManager::Instance()->GetGameObject("same"), g);
  EXPECT_EQ(AssetManager::Instance()->GetGameObject("same"), s);
  EXPECT_EQ(LuaManager::Instance()->GetGameObject("same"), l);
  AssetManager::Instance()->UnRegistGameObject("same");
  EXPECT_EQ(GameManager::Instance()->GetGameObject("same"), g);
  EXPECT_EQ(LuaManager::Instance()->GetGameObject("same"), l);
}

TEST_F(BusTest, DestroyedObjectLooksUpAsNoneAndFreesItsName) {
  auto* gone = engine::GameObject::Create("gone");
  auto* next = engine::GameObject::Create("next");
  auto* asset = AssetManager::Instance();
  asset->RegisterGameObject("panel", gone);
  engine::Destroy(gone);
  engine_->Step();
  EXPECT_EQ(asset->GetGameObject("panel"), nullptr);
  asset->RegisterGameObject("panel", next);
  EXPECT_EQ(asset->GetGameObject("panel"), next);
}

}  // namespace
}  // namespace framework::testing
