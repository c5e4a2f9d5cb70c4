// The packer: a content folder and a description in, a bundle root out, byte for byte the same each time.

#include "assets/packer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/archive.h"
#include "engine/assets.h"
#include "engine/registry_builder.h"
#include "engine/text_asset.h"
#include "support/packing/pack_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A component whose text asset fields are references the packer must find, plain texts it must not.
struct PackTestLine {
  engine::TextAssetRef text;
  std::string caption;
};

class PackTestScripted : public engine::Component {
  ENGINE_COMPONENT(PackTestScripted)
 public:
  engine::TextAssetRef script;
  std::vector<PackTestLine> lines;
  std::string label;
};

void RegisterPackTestTypes() {
  auto& registry = engine::ComponentRegistry::Instance();
  registry.RegisterStruct<PackTestLine>()
      .Field("text", &PackTestLine::text)
      .Field("caption", &PackTestLine::caption);
  registry.Register<PackTestScripted>()
      .Field("script", &PackTestScripted::script)
      .Field("lines", &PackTestScripted::lines)
      .Field("label", &PackTestScripted::label);
}

std::string Template(std::string_view fields) {
  return R"({"objects": [{"name": "panel", "children": [{"name": "inner", "components": [
           {"type": "PackTestScripted", "fields": )" +
         std::string(fields) + "}]}]}]}";
}
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::ReadFile;

// A: scripts and a template that refers to a text of C; B: depends on C by description.
constexpr std::string_view kDescription = R"({
  "archives": [
    {"name": "lua/a.ab", "folder": "a", "dependencies": ["lua/b.ab"]},
    {"name": "lua/b.ab", "folder": "b"},
    {"name": "c.ab", "folder": "c"}
  ],
  "scenes": {
    "LuaScript": {"LuaScript": "lua/a.ab", "Config": "c.ab"},
    "Town": {"shop": "lua/b.ab"}
  },
  "scripts": [{"bundle": "LuaScript", "bare": true}, "Config"]
})";

class PackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content_.Write("a/main.lua.txt", "print('main')");
    RegisterPackTestTypes();
    // Only "text" refers to an asset; the plain texts name nothing, or packing would fail on them.
    content_.Write(
        "a/panel.template.json",
        Template(R"({"lines": [{"text": "items.json", "caption": "nowhere.txt"}], "label": "nowhere"})"));
    content_.Write("b/shop.lua.txt", "return {}");
    content_.Write("c/items.json", "[1, 2]");
    content_.Write("c/icons.png", testsupport::PngBytes(8, 4));
    content_.Write("c/icons.png.sub.json", R"([{"name": "left", "rect": [0, 0, 4, 4]},
                                               {"name": "right", "rect": [4, 0, 4, 4], "pivot": [0, 1]}])");
  }
  void TearDown() override { engine::Assets::Clear(); }

  testsupport::Content content_;
  testsupport::TempDir out_;
};

TEST_F(PackerTest, WritesACompleteBundleRoot) {
  auto result = content_.Pack(kDescription, out_.Path());
  ASSERT_TRUE(result.ok) << result.error;

  for (const char* file :
       {"lua/a.ab", "lua/b.ab", "c.ab", "recordfiles.ld", "Android", "Android.manifest", "Versions.txt"})
    EXPECT_TRUE(fs::is_regular_file(out_ / file)) << file;

  // Every archive but the manifest's own files is versioned by the SHA-256 of its bytes, sorted by name.
  std::string versions;
  for (const char* file : {"c.ab", "lua/a.ab", "lua/b.ab", "recordfiles.ld"}) {
    std::string bytes = ReadFile(out_ / file);
    versions += std::string(file) + "#" +
                assets::Sha256Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}) + "\n";
  }
  EXPECT_EQ(ReadFile(out_ / "Versions.txt"), versions);

  // The template's reference to items.json makes C a dependency of A, besides B from the description.
  auto manifestArchive = engine::Archive::LoadFromFile((out_ / "Android").string());
  ASSERT_TRUE(manifestArchive);
  auto manifest = std::dynamic_pointer_cast<engine::AssetBundleManifest>(
      manifestArchive->LoadAsset("AssetBundleManifest"));
  ASSERT_TRUE(manifest);
  EXPECT_THAT(manifest->GetAllAssetBundles(), ElementsAre("c.ab", "lua/a.ab", "lua/b.ab", "recordfiles.ld"));
  EXPECT_THAT(manifest->GetAllDependencies("lua/a.ab"), ElementsAre("c.ab", "lua/b.ab"));
  EXPECT_TRUE(manifest->GetAllDependencies("c.ab").empty());

  std::string companion = ReadFile(out_ / "Android.manifest");
  EXPECT_THAT(companion, HasSubstr("      Name: lua/a.ab\n      Dependencies:\n        Dependency_0: c.ab\n"
                                   "        Dependency_1: lua/b.ab\n"));

  auto record = engine::Archive::LoadFromFile((out_ / "recordfiles.ld").string());
  ASSERT_TRUE(record);
  auto text = [&](const char* name) {
    auto asset = std::dynamic_pointer_cast<engine::TextAsset>(record->LoadAsset(name));
    return asset ? std::string(asset->Text()) : std::string("<missing>");
  };
  EXPECT_EQ(text("LuaScriptList"), "main.lua.txt\nConfig/items.json\n");
  EXPECT_EQ(text("LuaScriptRecord.txt"), "2\nConfig c.ab\nLuaScript lua/a.ab\n");
  EXPECT_EQ(text("TownRecord.txt"), "1\nshop lua/b.ab\n");
}

TEST_F(PackerTest, SameInputGivesSameBytesAndOnlyChangedArchivesChangeVersion) {
  testsupport::TempDir second, third;
  ASSERT_TRUE(content_.Pack(kDescription, out_.Path()).ok);
  // Newer file times must not show.
  fs::last_write_time(content_.Root() / "a/main.lua.txt",
                      fs::file_time_type::clock::now() + std::chrono::hours(1));
  ASSERT_TRUE(content_.Pack(kDescription, second.Path()).ok);
  for (const char* file :
       {"lua/a.ab", "lua/b.ab", "c.ab", "recordfiles.ld", "Android", "Android.manifest", "Versions.txt"})
    EXPECT_EQ(ReadFile(out_ / file), ReadFile(second / file)) << file;

  content_.Write("b/shop.lua.txt", "return {open = true}");
  ASSERT_TRUE(content_.Pack(kDescription, third.Path()).ok);
  EXPECT_EQ(ReadFile(second / "lua/a.ab"), ReadFile(third / "lua/a.ab"));
  EXPECT_EQ(ReadFile(second / "c.ab"), ReadFile(third / "c.ab"));
  EXPECT_NE(ReadFile(second / "lua/b.ab"), ReadFile(third / "lua/b.ab"));
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
      out.push_back(line);
    return out;
  };
  auto before = lines(ReadFile(second / "Versions.txt")), after = lines(ReadFile(third / "Versions.txt"));
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(before[i] == after[i], !before[i].starts_with("lua/b.ab#")) << before[i];
}

TEST_F(PackerTest, ArchivesHoldDecodableAssetsWithSubAssets) {
  ASSERT_TRUE(content_.Pack(kDescription, out_.Path()).ok);
  auto archive = engine::Archive::LoadFromFile((out_ / "c.ab").string());
  ASSERT_TRUE(archive);
  EXPECT_THAT(archive->GetAllAssetNames(), ElementsAre("icons.png", "items.json"));
  auto all = archive->LoadAssetWithSubAssets("icons.png");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->TypeName(), "Texture");
  EXPECT_EQ(all[1]->Name(), "left");
  EXPECT_EQ(all[2]->Name(), "right");
  EXPECT_EQ(all[2]->TypeName(), "Sprite");
}

struct BadCase {
  const char* what;
  const char* description;
  const char* error;  // a part of the one-line reason
};

class PackerErrorTest : public PackerTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(PackerErrorTest, RefusesWithAClearReasonAndWritesNothing) {
  content_.Write("x/ref.template.json", Template(R"({"script": "nowhere.txt"})"));
  content_.Write("y/dup.txt", "1");
  content_.Write("y/sub/dup.txt", "2");
  content_.Write("z/bad.png", "not an image");
  content_.Write("w/items.json", "{}");
  content_.Write("v/ref.template.json", Template(R"({"script": "items.json"})"));
  content_.Write("t/odd.template.json", R"({"objects": [{"components": [{"type": "NoSuchType"}]}]})");
  content_.Write("u/big.png", testsupport::PngBytes(2, 2));
  content_.Write("u/big.png.sub.json", R"([{"name": "s", "rect": [1, 1, 2, 2]}])");
  auto result = content_.Pack(GetParam().description, out_.Path());
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr(GetParam().error));
  EXPECT_TRUE(fs::is_empty(out_.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackerErrorTest,
    ::testing::Values(
        BadCase{"cycle", R"({"archives": [{"name": "p", "folder": "b", "dependencies": ["q"]},
                                          {"name": "q", "folder": "c", "dependencies": ["p"]}]})",
                "dependency cycle: p -> q -> p"},
        BadCase{"self", R"({"archives": [{"name": "p", "folder": "b", "dependencies": ["p"]}]})",
                "dependency cycle: p -> p"},
        BadCase{"unknown dependency",
                R"({"archives": [{"name": "p", "folder": "b", "dependencies": ["q"]}]})",
                "archive 'p' depends on 'q', which is not described"},
        BadCase{"missing asset", R"({"archives": [{"name": "p", "folder": "x"}]})",
                "template 'ref.template.json' refers to asset 'nowhere.txt', which no archive holds"},
        BadCase{"ambiguous asset",
                R"({"archives": [{"name": "p", "folder": "v"}, {"name": "q", "folder": "c"},
                                                   {"name": "r", "folder": "w"}]})",
                "which several archives hold (q, r)"},
        BadCase{"unknown component type", R"({"archives": [{"name": "p", "folder": "t"}]})",
                "odd.template.json' uses an unknown component type NoSuchType"},
        BadCase{"duplicate names", R"({"archives": [{"name": "p", "folder": "y"}]})",
                "two assets are named 'dup.txt'"},
        BadCase{"undecodable image", R"({"archives": [{"name": "p", "folder": "z"}]})",
                "is not a PNG or JPEG image"},
        BadCase{"sprite outside", R"({"archives": [{"name": "p", "folder": "u"}]})",
                "sprite 's' does not lie inside"},
        BadCase{"escaping folder", R"({"archives": [{"name": "p", "folder": "../b"}]})",
                "leaves the content folder"},
        BadCase{"absolute folder", R"({"archives": [{"name": "p", "folder": "/etc"}]})", "must be relative"},
        BadCase{"parent segment", R"({"archives": [{"name": "../p", "folder": "b"}]})",
                "not a valid bundle file name"},
        BadCase{"space in name", R"({"archives": [{"name": "a b", "folder": "b"}]})",
                "not a valid bundle file name"},
        BadCase{"hash in name", R"({"archives": [{"name": "a#b", "folder": "b"}]})",
                "not a valid bundle file name"},
        BadCase{"reserved name", R"({"archives": [{"name": "Android", "folder": "b"}]})", "reserved"},
        BadCase{"described twice",
                R"({"archives": [{"name": "p", "folder": "b"}, {"name": "p", "folder": "c"}]})",
                "described twice"},
        BadCase{"scene names unknown archive", R"({"archives": [], "scenes": {"S": {"x": "nope"}}})",
                "scene 'S': 'x' names 'nope', which is not described"},
        BadCase{"space in logical name",
                R"({"archives": [{"name": "p", "folder": "b"}], "scenes": {"S": {"a b": "p"}}})",
                "logical name 'a b' is not valid"},
        BadCase{"script bundle outside LuaScript", R"({"archives": [{"name": "p", "folder": "b"}],
                                                      "scenes": {"S": {"x": "p"}}, "scripts": ["x"]})",
                "script bundle 'x' is not a logical name of scene LuaScript"},
        BadCase{"missing folder", R"({"archives": [{"name": "p", "folder": "nothing"}]})",
                "folder 'nothing' does not exist"},
        BadCase{"not an object", R"([1])", "not a JSON object"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(PackerTest, BareScriptNamesMustSitAtTheFolderTop) {
  content_.Write("s/top.lua.txt", "1");
  content_.Write("s/deep/inner.lua.txt", "2");
  auto result = content_.Pack(R"({"archives": [{"name": "p", "folder": "s"}],
                                  "scenes": {"LuaScript": {"LuaScript": "p"}},
                                  "scripts": [{"bundle": "LuaScript", "bare": true}]})",
                              out_.Path());
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr("'deep/inner.lua.txt' lies in a sub-folder"));
}

TEST_F(PackerTest, ScriptEntriesKeepTheirFolderBelowTheLogicalName) {
  content_.Write("s/top.lua.txt", "1");
  content_.Write("s/ui/login.lua.txt", "2");
  content_.Write("s/.hidden.lua.txt", "3");
  auto result = content_.Pack(R"({"archives": [{"name": "lua/common.ab", "folder": "s"}],
                                  "scenes": {"LuaScript": {"Common": "lua/common.ab"}},
                                  "scripts": ["Common"]})",
                              out_.Path());
  ASSERT_TRUE(result.ok) << result.error;
  auto record = engine::Archive::LoadFromFile((out_ / "recordfiles.ld").string());
  ASSERT_TRUE(record);
  auto list = std::dynamic_pointer_cast<engine::TextAsset>(record->LoadAsset("LuaScriptList"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Text(), "Common/top.lua.txt\nCommon/ui/login.lua.txt\n");
}

TEST_F(PackerTest, OutputInsideTheContentFolderIsRefused) {
  auto result = content_.Pack(kDescription, content_.Root() / "out");
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr("must not lie inside the content folder"));
}

}  // namespace
