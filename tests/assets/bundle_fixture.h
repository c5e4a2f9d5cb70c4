#pragma once
// A packed bundle root in a fresh data folder, an engine stepped by hand, and the process-wide bundle
// tables emptied after each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "assets/iab_manager.h"
#include "assets/iab_manifest_loader.h"
#include "engine/archive.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/text_asset.h"
#include "support/packing/pack_fixture.h"
#include "support/temp_dir.h"

namespace assetstest {

// A depends on B and C, B on C (manifest order for A: B, C). Scene "A" names them a, b and c; scene "B"
// names d (archive D) and b. Scene LuaScript is there for the record bundle's script list.
inline constexpr std::string_view kAbcDescription = R"({
  "archives": [
    {"name": "A", "folder": "a", "dependencies": ["B", "C"]},
    {"name": "B", "folder": "b", "dependencies": ["C"]},
    {"name": "C", "folder": "c"},
    {"name": "D", "folder": "d"}
  ],
  "scenes": {"A": {"a": "A", "b": "B", "c": "C"}, "B": {"d": "D", "b": "B"}}
})";

// Records every progress report.
struct ProgressLog {
  std::vector<std::pair<std::string, float>> reports;
  bool answer = false;
  assets::LoaderProgress Callback() {
    return [this](const std::string&, const std::string& bundle, float progress) {
      reports.emplace_back(bundle, progress);
      return answer;
    };
  }
};

// A component that only hosts routines.
class RoutineHost : public engine::Component {
  ENGINE_COMPONENT(RoutineHost)
};

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_.Application().SetPersistentDataPath(data_.String());
    content_.Write("a/a.txt", "text of a");
    content_.Write("b/b.txt", "text of b");
    content_.Write("c/c.txt", "text of c");
    content_.Write("c/tree.template.json", R"({"objects": [{"name": "tree"}]})");
    content_.Write("c/icons.png", testsupport::PngBytes(4, 2));
    content_.Write("c/icons.png.sub.json", R"([{"name": "left", "rect": [0, 0, 2, 2]}])");
    content_.Write("d/d.txt", "text of d");
  }
  void TearDown() override {
    assets::IABManager::DisposeAllBundleAndRes();
    assets::IABManager::LoadHelper().Clear();  // records whose referrers were never registered
    engine::Assets::Clear();
  }

  std::filesystem::path Root() const { return data_ / "AssetBundles/Android"; }

  // Packs the content into the bundle root and points the manifest reader there.
  void Pack(std::string_view description = kAbcDescription) {
    auto result = content_.Pack(description, Root());
    ASSERT_TRUE(result.ok) << result.error;
    auto& manifest = assets::IABManifestLoader::Instance();
    manifest.SetManifestPath(Root().string());
    manifest.LoadManifest();
  }

  // One frame, after the archive thread has read every file started so far: an open started before it
  // completes in exactly this frame.
  void Frame() {
    ASSERT_TRUE(engine::Archive::FlushAsyncOpens(10.0));
    engine_.Step();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      Frame();
  }
  // Frames until `done` holds; false after `maxFrames` frames.
  bool FramesUntil(const std::function<bool()>& done, int maxFrames = 100) {
    for (int i = 0; i < maxFrames && !done(); ++i)
      Frame();
    return done();
  }

  engine::Engine engine_;
  testsupport::TempDir data_;
  testsupport::Content content_;
  ProgressLog progress_;
};

// The bundle root packed, and an object to run loading routines on.
class PackedBundleTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    Pack();
    host_ = engine::GameObject::Create("host")->AddComponent<RoutineHost>();
  }

  RoutineHost* host_ = nullptr;
};

}  // namespace assetstest
