// The packer: a content folder and a description in, a bundle root out, byte for byte the same each time.

#include "assets/packer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "engine/archive.h"
#include "engine/assets.h"
#include "engine/registry_builder.h"
#include "engine/text_asset.h"
#include "hotupdate/version_signature.h"
#include "support/packing/pack_fixture.h"
#include "support/signing_keys.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A component whose text asset fields are references the packer must find, plain texts it must not.
struct PackTestLine {
  // The field's type, not its content, marks it as a reference. A caption may look like a file
  // name, such as "nowhere.txt", and is still left alone.
  engine::TextAssetRef text;
  std::string caption;
};

// Offers the packer both places where a reference can sit: directly in a field, and inside the
// structs of a list.
class PackTestScripted : public engine::Component {
  ENGINE_COMPONENT(PackTestScripted)
 public:
  engine::TextAssetRef script;
  std::vector<PackTestLine> lines;
  std::string label;
};

// The names given here are the keys that templates use under "fields". SetUp calls this before
// each test, so the registry has to accept the same types again.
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

// `fields` must be a complete JSON object. The component sits on the child "inner" and not on the
// top object, so a packer that looked at top objects alone would miss its references.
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

// Gives each test a fresh content folder with the sub-folders a, b and c, which kDescription packs
// into three archives, and an empty output folder beside it. Tests add further folders, which stay
// out of the pack unless a description names them.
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
    // The image is 8 by 4 pixels, so the two 4 by 4 sprites below fill it exactly: left covers x
    // from 0 to 4, right from 4 to 8.
    content_.Write("c/icons.png", testsupport::PngBytes(8, 4));
    content_.Write("c/icons.png.sub.json", R"([{"name": "left", "rect": [0, 0, 4, 4]},
                                               {"name": "right", "rect": [4, 0, 4, 4], "pivot": [0, 1]}])");
  }
  // The asset state is reached through a static call and outlives the fixture, so it is emptied
  // here to keep one test's assets from the next.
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
    // A line is the archive name, '#' and the hash. This is why a name such as "a#b" is refused:
    // it could not be split again.
    versions += std::string(file) + "#" +
                assets::Sha256Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}) + "\n";
  }
  EXPECT_EQ(ReadFile(out_ / "Versions.txt"), versions);
  // Beside it, each archive's byte size and SHA-256, in the list's order.
  std::string sizes;
  for (const char* file : {"c.ab", "lua/a.ab", "lua/b.ab", "recordfiles.ld"}) {
    std::string bytes = ReadFile(out_ / file);
    // The same entries with the byte size between name and hash, so the two lists have to stay in
    // step line by line.
    sizes += std::string(file) + "#" + std::to_string(bytes.size()) + "#" +
             assets::Sha256Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}) + "\n";
  }
  EXPECT_EQ(ReadFile(out_ / "Versions.txt.sizes"), sizes);

  // The template's reference to items.json makes C a dependency of A, besides B from the description.
  auto manifestArchive = engine::Archive::LoadFromFile((out_ / "Android").string());
  ASSERT_TRUE(manifestArchive);
  auto manifest = std::dynamic_pointer_cast<engine::AssetBundleManifest>(
      manifestArchive->LoadAsset("AssetBundleManifest"));
  ASSERT_TRUE(manifest);
  // recordfiles.ld appears here although no description names it: the packer makes it and then
  // treats it as an archive like the others.
  EXPECT_THAT(manifest->GetAllAssetBundles(), ElementsAre("c.ab", "lua/a.ab", "lua/b.ab", "recordfiles.ld"));
  // Both sources of dependencies end up in one sorted list: c.ab found through the template comes
  // before lua/b.ab, which the description declares.
  EXPECT_THAT(manifest->GetAllDependencies("lua/a.ab"), ElementsAre("c.ab", "lua/b.ab"));
  EXPECT_TRUE(manifest->GetAllDependencies("c.ab").empty());

  std::string companion = ReadFile(out_ / "Android.manifest");
  EXPECT_THAT(companion, HasSubstr("      Name: lua/a.ab\n      Dependencies:\n        Dependency_0: c.ab\n"
                                   "        Dependency_1: lua/b.ab\n"));

  auto record = engine::Archive::LoadFromFile((out_ / "recordfiles.ld").string());
  ASSERT_TRUE(record);
  // A missing or differently typed asset becomes "<missing>", so the comparison fails with a
  // readable text instead of using a null pointer.
  auto text = [&](const char* name) {
    auto asset = std::dynamic_pointer_cast<engine::TextAsset>(record->LoadAsset(name));
    return asset ? std::string(asset->Text()) : std::string("<missing>");
  };
  // LuaScript is marked bare, so its script is listed without a prefix, while items.json gets its
  // logical name in front. panel.template.json lies in the same archive as main.lua.txt but is not
  // listed.
  EXPECT_EQ(text("LuaScriptList"), "main.lua.txt\nConfig/items.json\n");
  // The first line is the number of entries. The pairs follow sorted by logical name, so Config
  // precedes LuaScript although the description has them the other way round.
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

  // Changes one file of lua/b.ab and nothing else; second and third are then compared, since both
  // were packed from otherwise equal content.
  content_.Write("b/shop.lua.txt", "return {open = true}");
  ASSERT_TRUE(content_.Pack(kDescription, third.Path()).ok);
  // A depends on B, yet its bytes stay the same: an archive does not carry anything derived from
  // the content of its dependencies. Otherwise one edit would change the version of each archive
  // that depends on it.
  EXPECT_EQ(ReadFile(second / "lua/a.ab"), ReadFile(third / "lua/a.ab"));
  EXPECT_EQ(ReadFile(second / "c.ab"), ReadFile(third / "c.ab"));
  EXPECT_NE(ReadFile(second / "lua/b.ab"), ReadFile(third / "lua/b.ab"));
  // Splits a list into lines without their line ends, so that each archive's version can be
  // compared on its own.
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
      out.push_back(line);
    return out;
  };
  auto before = lines(ReadFile(second / "Versions.txt")), after = lines(ReadFile(third / "Versions.txt"));
  ASSERT_EQ(before.size(), after.size());
  // Checks both directions at once: the line of lua/b.ab must differ and the others must be equal.
  // That includes recordfiles.ld, since its lists hold names and not content.
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(before[i] == after[i], !before[i].starts_with("lua/b.ab#")) << before[i];
}

TEST_F(PackerTest, ArchivesHoldDecodableAssetsWithSubAssets) {
  ASSERT_TRUE(content_.Pack(kDescription, out_.Path()).ok);
  auto archive = engine::Archive::LoadFromFile((out_ / "c.ab").string());
  ASSERT_TRUE(archive);
  // icons.png.sub.json is not an asset of its own: the packer uses it up to describe the sprites
  // of the image it is named after.
  EXPECT_THAT(archive->GetAllAssetNames(), ElementsAre("icons.png", "items.json"));
  auto all = archive->LoadAssetWithSubAssets("icons.png");
  // The image comes first, then its sprites in the order in which the side file lists them.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->TypeName(), "Texture");
  EXPECT_EQ(all[1]->Name(), "left");
  EXPECT_EQ(all[2]->Name(), "right");
  EXPECT_EQ(all[2]->TypeName(), "Sprite");
}

// One refused description for PackerErrorTest. The texts are string literals, so plain pointers
// stay valid for the whole run.
struct BadCase {
  // Also becomes the test's name, so it has to stay unique among the cases even after other
  // characters have been turned into underscores.
  const char* what;
  const char* description;
  const char* error;  // a part of the one-line reason
};

class PackerErrorTest : public PackerTest, public ::testing::WithParamInterface<BadCase> {};

// The faulty folders are written for every case, and the description picks the one that matters.
// So each case also shows that faults in folders it does not name go unnoticed.
TEST_P(PackerErrorTest, RefusesWithAClearReasonAndWritesNothing) {
  content_.Write("x/ref.template.json", Template(R"({"script": "nowhere.txt"})"));
  // Assets go by their bare file name inside an archive, so equal names in different sub-folders
  // of one archive collide.
  content_.Write("y/dup.txt", "1");
  content_.Write("y/sub/dup.txt", "2");
  content_.Write("z/bad.png", "not an image");
  // A second items.json beside the one in c. When both folders are packed, the reference from v
  // has two possible targets, q and r, and the packer refuses to choose.
  content_.Write("w/items.json", "{}");
  content_.Write("v/ref.template.json", Template(R"({"script": "items.json"})"));
  content_.Write("t/odd.template.json", R"({"objects": [{"components": [{"type": "NoSuchType"}]}]})");
  content_.Write("u/big.png", testsupport::PngBytes(2, 2));
  // The sprite starts at 1,1 and is 2 by 2, so it reaches 3 in an image just 2 pixels wide and
  // high.
  content_.Write("u/big.png.sub.json", R"([{"name": "s", "rect": [1, 1, 2, 2]}])");
  auto result = content_.Pack(GetParam().description, out_.Path());
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr(GetParam().error));
  // The output folder existed and was empty before the pack, and must still be empty after the
  // refusal.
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
      // GoogleTest takes no spaces or punctuation in the names of parameterized tests, so "missing
      // asset" becomes "missing_asset".
      std::string name = info.param.what;
      // The cast to unsigned char is needed because isalnum is undefined for negative values,
      // which a plain char can hold.
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// A bare entry is listed without a prefix, so a script in a sub-folder has no plain name to go by.
// The packer refuses the whole pack instead of shortening the path.
TEST_F(PackerTest, BareScriptNamesMustSitAtTheFolderTop) {
  content_.Write("s/top.lua.txt", "return 1");
  content_.Write("s/deep/inner.lua.txt", "return 2");
  auto result = content_.Pack(R"({"archives": [{"name": "p", "folder": "s"}],
                                  "scenes": {"LuaScript": {"LuaScript": "p"}},
                                  "scripts": [{"bundle": "LuaScript", "bare": true}]})",
                              out_.Path());
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr("'deep/inner.lua.txt' lies in a sub-folder"));
}

TEST_F(PackerTest, ScriptEntriesKeepTheirFolderBelowTheLogicalName) {
  content_.Write("s/top.lua.txt", "return 1");
  content_.Write("s/ui/login.lua.txt", "return 2");
  // A file whose name starts with a dot is skipped, which is why the expected list has two lines
  // and not three.
  content_.Write("s/.hidden.lua.txt", "return 3");
  auto result = content_.Pack(R"({"archives": [{"name": "lua/common.ab", "folder": "s"}],
                                  "scenes": {"LuaScript": {"Common": "lua/common.ab"}},
                                  "scripts": ["Common"]})",
                              out_.Path());
  ASSERT_TRUE(result.ok) << result.error;
  auto record = engine::Archive::LoadFromFile((out_ / "recordfiles.ld").string());
  ASSERT_TRUE(record);
  auto list = std::dynamic_pointer_cast<engine::TextAsset>(record->LoadAsset("LuaScriptList"));
  ASSERT_TRUE(list);
  // The prefix is the logical name Common, not the archive name lua/common.ab, and the folder ui
  // below it is kept.
  EXPECT_EQ(list->Text(), "Common/top.lua.txt\nCommon/ui/login.lua.txt\n");
}

// An output folder within the content would become part of what the next pack reads.
TEST_F(PackerTest, OutputInsideTheContentFolderIsRefused) {
  auto result = content_.Pack(kDescription, content_.Root() / "out");
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr("must not lie inside the content folder"));
}

// Every file below `root` with its bytes, by relative path.
std::map<std::string, std::string> Tree(const fs::path& root) {
  // The map sorts by path, which lets tests compare names in a fixed order and whole roots with
  // ==. Empty folders leave no entry, so they do not count as a difference.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
  return files;
}

// Entries beside `root` that a pack left: stage folders of the new root or the old one.
std::vector<std::string> Leftovers(const fs::path& root) {
  // Looks for siblings named with a dot followed by the root's own name. For a root "out" that
  // finds ".out-something" but not "out" itself.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root.parent_path()))
    if (entry.path().filename().string().starts_with("." + root.filename().string()))
      names.push_back(entry.path().filename().string());
  return names;
}

TEST_F(PackerTest, ARepackReplacesTheWholeRootAndLeavesNothingBeside) {
  ASSERT_TRUE(content_.Pack(kDescription, out_.Path()).ok);
  // The second description shares no archive with the first, so anything left over from the first
  // pack would show up in the names.
  auto result = content_.Pack(R"({"archives": [{"name": "only.ab", "folder": "b"}]})", out_.Path());
  ASSERT_TRUE(result.ok) << result.error;
  std::vector<std::string> names;
  for (const auto& [name, bytes] : Tree(out_.Path()))
    names.push_back(name);
  // The archives of the first pack are gone with the old root: the root holds what Versions.txt lists.
  EXPECT_THAT(names, ElementsAre("Android", "Android.manifest", "Versions.txt", "Versions.txt.sizes",
                                 "only.ab", "recordfiles.ld"));
  EXPECT_TRUE(Leftovers(out_.Path()).empty());
}

TEST_F(PackerTest, MistakesFoundOnlyOnDiskAreRefusedBeforeAnythingIsWritten) {
  ASSERT_TRUE(content_.Pack(kDescription, out_.Path()).ok);
  // Names and bytes of the good root; each refused pack below must leave exactly this behind.
  const auto before = Tree(out_.Path());
  struct Case {
    std::string description;
    std::string error;
  };
  // Each name is well formed on its own. The clash is with another entry of the root, where one
  // path would have to be a file and a folder at the same time.
  for (const Case& c : {
           // "lua" would be a file and the folder of lua/b.ab at once.
           Case{R"({"archives": [{"name": "lua", "folder": "a"}, {"name": "lua/b.ab", "folder": "b"}]})",
                "archive name 'lua/b.ab' needs a folder 'lua', which is also the name of an archive"},
           Case{R"({"archives": [{"name": "Versions.txt/x.ab", "folder": "b"}]})",
                "archive name 'Versions.txt/x.ab' needs a folder 'Versions.txt', which is also the name of a "
                "file of the bundle root"},
           Case{R"({"archives": [{"name": "Android/x.ab", "folder": "b"}]})",
                "archive name 'Android/x.ab' needs a folder 'Android', which is also the name of a file of "
                "the "
                "bundle root"},
       }) {
    auto result = content_.Pack(c.description, out_.Path());
    EXPECT_FALSE(result.ok);
    // Compares the whole message, unlike the substring checks in the parameterized cases, so its
    // wording is fixed here.
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(Tree(out_.Path()), before) << c.description;
  }
  EXPECT_TRUE(Leftovers(out_.Path()).empty());
}

TEST_F(PackerTest, AFolderThatIsNoBundleRootIsNotReplaced) {
  testsupport::TempDir home;
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before Pack looks at the folder.
  std::ofstream(home / "notes.txt") << "keep me";  // someone's folder, given as the output by mistake
  auto result = content_.Pack(kDescription, home.Path());
  EXPECT_FALSE(result.ok);
  // Versions.txt is the sign by which a root is known. An empty folder may be filled, but one with
  // files and without that list is taken for something else.
  EXPECT_EQ(result.error,
            "the output folder '" + home.String() +
                "' holds files but no Versions.txt: it is no bundle root, so it is not replaced");
  EXPECT_EQ(ReadFile(home / "notes.txt"), "keep me");
}

TEST_F(PackerTest, AFailedWriteNamesTheFileAndLeavesTheOldRoot) {
  ASSERT_TRUE(content_.Pack(kDescription, out_.Path()).ok);
  const auto before = Tree(out_.Path());
  // A file size limit stands in for a full disk: the big archive's write fails part way, as it would there.
  std::mt19937 random(7);
  // The generator has a fixed seed and its sequence is set by the C++ standard, so each run packs
  // the same noise.
  std::string noise;
  // A letter out of 26 holds about 4.7 bits, so 200000 of them cannot shrink below roughly 117000
  // bytes, well above the limit of 65536.
  for (int i = 0; i < 200000; ++i)
    noise += static_cast<char>('a' + random() % 26);  // deflates to far more than the limit
  content_.Write("big/noise.txt", noise);
  struct sigaction ignore {
  }, previous{};
  // By default SIGXFSZ ends the process when a write passes the size limit. With the signal
  // ignored the write fails with EFBIG instead, and the packer can report it.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Copies the old limits and lowers the soft one alone. The hard limit stays as it was, so the
  // soft limit can be raised again afterwards.
  rlimit small = old;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // small.ab would fit under the limit, but the pack counts as a whole: one failed archive means
  // that none of the new root is put in place.
  auto result = content_.Pack(R"({"archives": [{"name": "big/noise.ab", "folder": "big"},
                                               {"name": "small.ab", "folder": "b"}]})",
                              out_.Path());
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  // The checks come after the limit and the signal handling are back to normal, so whatever the
  // test writes from here on is not cut off.
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error,
              testing::StartsWith("cannot write the new bundle root: 'big/noise.ab': cannot write '"));
  // "File too large" is the system's text for EFBIG, so the message passes on the real cause and
  // also says what became of the old root.
  EXPECT_THAT(result.error,
              HasSubstr("/big/noise.ab': File too large; '" + out_.String() + "' is left as it was"));
  // The old root is unchanged, names and bytes, which shows that the new one was being written
  // elsewhere and had not yet replaced it.
  EXPECT_EQ(Tree(out_.Path()), before);
  EXPECT_TRUE(Leftovers(out_.Path()).empty());
}

}  // namespace

namespace {

// A signed pack numbers its statement one above the root's previous one, or as told.
TEST_F(PackerTest, ASignedPackCoversTheListAndThePlatformFilesAndNumbersEachPackHigher) {
  testsupport::TempDir keys;
  // A new key pair for this test: the private half signs in Pack, the public half checks the
  // statement.
  testsupport::WriteEd25519KeyPair(keys / "private.pem", keys / "public.pem");
  std::string error;
  auto description = assets::ParsePackDescription(kDescription, error);
  ASSERT_TRUE(description) << error;
  // Packs into the same root each time and returns the verified statement. Without a number the
  // packer continues from the signature already in the root, so the order of the calls below
  // matters.
  auto pack = [&](std::optional<std::uint64_t> sequence) {
    assets::PackOptions options{content_.Root(), out_.Path(), "Android", {}, keys / "private.pem", sequence};
    auto result = assets::Pack(*description, options);
    EXPECT_TRUE(result.ok) << result.error;
    auto statement = hotupdate::VerifyVersionSignature(keys / "public.pem",
                                                       ReadFile(out_.Path() / "Versions.txt.sig"), error);
    EXPECT_TRUE(statement) << error;
    // ASSERT macros return void and cannot stand in a lambda with a result. A failed check is
    // therefore recorded with EXPECT, and an empty statement is returned so that the test can go
    // on.
    return statement.value_or(hotupdate::VersionStatement{});
  };
  auto first = pack(std::nullopt);
  // The output folder held no signature before this pack, so the numbering starts at 1.
  EXPECT_EQ(first.sequence, 1u);
  // The archives are not among the four files. They are covered indirectly, since the signed
  // Versions.txt holds their hashes.
  ASSERT_EQ(first.files.size(), 4u);
  for (const char* name : {"Versions.txt", "Android", "Android.manifest", "Versions.txt.sizes"}) {
    const std::string bytes = ReadFile(out_.Path() / name);
    EXPECT_TRUE(first.Covers(name, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}))
        << name;
  }
  EXPECT_EQ(pack(std::nullopt).sequence, 2u);
  // An explicit number may leave a gap. The next pack without one continues from it, giving 1, 2,
  // 40, 41.
  EXPECT_EQ(pack(40).sequence, 40u);
  EXPECT_EQ(pack(std::nullopt).sequence, 41u);

  // Replaces the signature with text that holds no number, so the packer cannot tell which
  // sequence the root had reached.
  std::ofstream(out_.Path() / "Versions.txt.sig", std::ios::binary | std::ios::trunc)
      << "not a signature file\n";
  // No sequence is given here, so the packer has to read the old one. It refuses instead of
  // starting again at 1, which would number a newer pack below an older one.
  auto refused =
      assets::Pack(*description, {content_.Root(), out_.Path(), "Android", {}, keys / "private.pem"});
  EXPECT_FALSE(refused.ok);
  EXPECT_THAT(refused.error, HasSubstr("gives no sequence to follow"));
}

}  // namespace
