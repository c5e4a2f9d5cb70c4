// Platform words and the bundle root by platform kind; names from outside resolved inside their folder.

#include "hotupdate/path_tools.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "support/temp_dir.h"

namespace {

using engine::PlatformKind;

// One row per platform. The folder word and the constant word are separate columns because they
// differ: IPhonePlayer has "Ios" and "IOS", OSXPlayer has "OSX" and an empty word.
struct PlatformCase {
  PlatformKind kind;
  const char* folderWord;  // IPathTools
  const char* constWord;   // ConstValue
  bool isIOS;
  const char* bundleRoot;  // with persistent data folder "data"
};

class PlatformTest : public ::testing::TestWithParam<PlatformCase> {
 protected:
  engine::Engine engine_;
};

TEST_P(PlatformTest, WordsAndBundleRoot) {
  const auto& c = GetParam();
  engine_.Application().SetPlatform(c.kind);
  engine_.Application().SetPersistentDataPath("data");
  EXPECT_EQ(hotupdate::IPathTools::GetPlatformFolderName(), c.folderWord);
  auto* value = engine::GameObject::Create("consts")->AddComponent<hotupdate::ConstValue>();
  EXPECT_EQ(hotupdate::ConstValue::Instance(), value);
  EXPECT_EQ(value->PathformName(), c.constWord);
  EXPECT_EQ(value->IsIOS(), c.isIOS);
  // Capturing starts only after the folder word was read above, so the error looked for below must
  // come from GetAssetBundlePath itself.
  engine::LogCapture capture;
  EXPECT_EQ(hotupdate::IPathTools::GetAssetBundlePath(), std::filesystem::path(c.bundleRoot).string());
  // With no folder word the bundle root is empty too, not the bare data folder, and an error names
  // the platform.
  if (c.folderWord[0] == '\0') {
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "no bundle folder on platform LinuxPlayer"));
  }
}

// The editor kinds read bundles from Assets whatever the persistent data folder is; the player
// kinds read below "data". IsIOS is true for the OSX editor as well as for the phone, but not for
// the OSX player. The last argument names each case after its platform kind.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PlatformTest,
    ::testing::Values(
        PlatformCase{PlatformKind::OSXEditor, "OSX", "OSX", true, "Assets/AssetBundles/OSX"},
        PlatformCase{PlatformKind::OSXPlayer, "OSX", "", false, "data/AssetBundles/OSX"},
        PlatformCase{PlatformKind::WindowsEditor, "Windows", "Windows", false, "Assets/AssetBundles/Windows"},
        PlatformCase{PlatformKind::WindowsPlayer, "Windows", "Windows", false, "data/AssetBundles/Windows"},
        PlatformCase{PlatformKind::IPhonePlayer, "Ios", "IOS", true, "data/AssetBundles/Ios"},
        PlatformCase{PlatformKind::Android, "Android", "Android", false, "data/AssetBundles/Android"},
        PlatformCase{PlatformKind::LinuxPlayer, "", "", false, ""}),
    [](const auto& info) { return std::string(engine::PlatformKindName(info.param.kind)); });

TEST(ConstValueTest, InstanceIsTheLastCreatedAndClearsWhenItGoes) {
  engine::Engine engine;
  auto* first = engine::GameObject::Create("a")->AddComponent<hotupdate::ConstValue>();
  auto* second = engine::GameObject::Create("b")->AddComponent<hotupdate::ConstValue>();
  EXPECT_EQ(hotupdate::ConstValue::Instance(), second);
  engine::Destroy(second->GetGameObject());
  // Destroy takes effect during the next frame, so the instance is looked at only after a step.
  engine.Step();
  // The first component is still alive, yet the instance does not fall back to it: once the
  // current one goes there is none until another wakes.
  EXPECT_EQ(hotupdate::ConstValue::Instance(), nullptr);  // never a dangling answer
  (void)first;
}

// The instance is taken in Awake, which runs once, when the object first becomes active. Order of
// waking decides, not order of creation.
TEST(ConstValueTest, AComponentCountsOnceItWakes) {
  engine::Engine engine;
  auto* awake = engine::GameObject::Create("a")->AddComponent<hotupdate::ConstValue>();
  auto* asleep = engine::GameObject::Create("b");
  asleep->SetActive(false);
  auto* later = asleep->AddComponent<hotupdate::ConstValue>();
  EXPECT_EQ(hotupdate::ConstValue::Instance(), awake);  // an inactive object's component has not woken
  asleep->SetActive(true);
  EXPECT_EQ(hotupdate::ConstValue::Instance(), later);
  auto* newest = engine::GameObject::Create("c")->AddComponent<hotupdate::ConstValue>();
  asleep->SetActive(false);
  asleep->SetActive(true);  // no second Awake: the newest stays
  EXPECT_EQ(hotupdate::ConstValue::Instance(), newest);
  // Destroys only the component, not its object. The two older ones live on, and still neither
  // becomes the instance again.
  engine::Destroy(newest);
  engine.Step();
  EXPECT_EQ(hotupdate::ConstValue::Instance(), nullptr);
}

TEST(ResolveInsideTest, KeepsNamesInsideTheirRoot) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "root/games");
  // A link inside the root that leads to the root's parent: "out/escape.ab" has no ".." in it, and
  // only resolving the link shows that it leaves.
  std::filesystem::create_directory_symlink(dir.Path(), dir / "root/out");
  auto root = dir / "root";
  auto inside = hotupdate::IPathTools::ResolveInside(root, "games/a.ab");
  ASSERT_TRUE(inside);
  // The file does not exist, which is allowed, so the expected path is built with
  // weakly_canonical; canonical would fail on it.
  EXPECT_EQ(*inside, std::filesystem::weakly_canonical(root / "games/a.ab"));
  EXPECT_TRUE(hotupdate::IPathTools::ResolveInside(root, "games/./b.ab"));
  // Each name is refused for its own reason: empty, climbing out directly, climbing out after a
  // folder (games/../../x goes down one and up two), absolute, with a backslash, through a link,
  // and the root itself.
  for (const char* bad : {"", "../x", "games/../../x", "/etc/passwd", "games\\a.ab", "out/escape.ab", "."}) {
    // A new capture for each name, so the count of one means a single warning per refusal.
    engine::LogCapture capture;
    EXPECT_FALSE(hotupdate::IPathTools::ResolveInside(root, bad)) << bad;
    EXPECT_EQ(capture.Texts(engine::LogLevel::Warning).size(), 1u) << bad;
  }
}

}  // namespace
