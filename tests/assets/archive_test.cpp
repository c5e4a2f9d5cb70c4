// The engine's archive service on archives written by the packer, and on files it must refuse.

#include "engine/archive.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "assets/crafted_zip.h"
#include "engine/assets.h"
#include "engine/audio_clip.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/template_asset.h"
#include "engine/text_asset.h"
#include "support/packing/pack_fixture.h"
#include "support/temp_dir.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Packs a small content folder into m.ab, opens it through engine::Archive, and checks what loads
// by name, what stays alive after unloading, and which files are refused. The refusal tests take
// two routes: some write a ZIP from listed entries, others read the packed archive, alter its
// headers in place and write it back to the same path. A refused file gives a null archive and a
// reason in the error string. Decoded objects are also listed in the process-wide engine::Assets
// table, which must be emptied after each test so that no object carries over into the next.
class ArchiveTest : public ::testing::Test {
 protected:
  // Six files become four top-level assets: the .sub.json file only describes atlas.png, and
  // notes.txt is claimed by it as a sub-asset. Other tests here rely on these names and on the
  // resulting entry order, so a new file can shift the entry numbers they use.
  void SetUp() override {
    content_.Write("m/hello.txt", "hello");
    content_.Write("m/beep.wav", testsupport::WavBytes(80));
    content_.Write("m/tree.template.json", R"({"objects": [{"name": "root"}]})");
    content_.Write("m/atlas.png", testsupport::PngBytes(4, 2));
    // Gives the 4x2 texture two sub-assets in a fixed order: sprite "a", cut from a 2x2 corner,
    // then a text read from notes.txt.
    content_.Write("m/atlas.png.sub.json",
                   R"([{"name": "a", "rect": [0, 0, 2, 2]}, {"name": "notes", "file": "notes.txt"}])");
    content_.Write("m/notes.txt", "sub text");
    auto result = content_.Pack(R"({"archives": [{"name": "m.ab", "folder": "m"}]})", out_.Path());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // path_ that was never set.
    ASSERT_TRUE(result.ok) << result.error;
    path_ = (out_ / "m.ab").string();
  }
  void TearDown() override { engine::Assets::Clear(); }

  testsupport::Content content_;
  testsupport::TempDir out_;
  // Names a file inside out_, so it is of use only while that folder exists.
  std::string path_;
};

TEST_F(ArchiveTest, LoadsEveryKindByName) {
  auto archive = engine::Archive::LoadFromFile(path_);
  ASSERT_TRUE(archive);
  // The sub-asset file is reached through its asset only.
  EXPECT_THAT(archive->GetAllAssetNames(),
              ElementsAre("atlas.png", "beep.wav", "hello.txt", "tree.template.json"));
  // The cast gives null both when the load fails and when the object has another type, so the
  // assertion after it covers the mapping from kind to class as well.
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(archive->LoadAsset("hello.txt"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text(), "hello");
  auto clip = std::dynamic_pointer_cast<engine::AudioClip>(archive->LoadAsset("beep.wav"));
  ASSERT_TRUE(clip);
  // The 80 that SetUp passed to WavBytes comes back as the sample count.
  EXPECT_EQ(clip->Samples(), 80u);
  auto tree = std::dynamic_pointer_cast<engine::TemplateAsset>(archive->LoadAsset("tree.template.json"));
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->Tree()["objects"][0]["name"], "root");
  // An unknown name is an ordinary null result, not an error that throws.
  EXPECT_EQ(archive->LoadAsset("missing"), nullptr);
  // "notes" is the name of a sub-asset under atlas.png, and Contains answers for top-level names
  // only.
  EXPECT_FALSE(archive->Contains("notes"));
}

TEST_F(ArchiveTest, SubAssetsComeAfterTheirAssetAndObjectsAreShared) {
  auto archive = engine::Archive::LoadFromFile(path_);
  ASSERT_TRUE(archive);
  auto all = archive->LoadAssetWithSubAssets("atlas.png");
  // One texture plus the two entries of its .sub.json file, in that file's order. The indexes used
  // below depend on that order.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->TypeName(), "Texture");
  auto sprite = std::dynamic_pointer_cast<engine::Sprite>(all[1]);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->Name(), "a");
  // Compares pointers: the sprite must refer to the very texture returned beside it, not to a
  // second decoded copy.
  EXPECT_EQ(sprite->GetTexture(), all[0]);
  EXPECT_EQ(sprite->Rect(), (engine::SpriteRect{0, 0, 2, 2}));
  auto notes = std::dynamic_pointer_cast<engine::TextAsset>(all[2]);
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->Name(), "notes");
  EXPECT_EQ(notes->Text(), "sub text");
  // Asking again gives the same objects while they live.
  EXPECT_EQ(archive->LoadAsset("atlas.png"), all[0]);
  // Comparing vectors of shared pointers compares the pointers, so all three objects must be the
  // same ones. `all` keeps them alive up to here.
  EXPECT_EQ(archive->LoadAssetWithSubAssets("atlas.png"), all);
  EXPECT_TRUE(archive->LoadAssetWithSubAssets("missing").empty());
}

TEST_F(ArchiveTest, UnloadKeepsLoadedObjectsUnlessAskedToDropThem) {
  auto archive = engine::Archive::LoadFromFile(path_);
  ASSERT_TRUE(archive);
  // The count covers the whole process, so the test compares against a value taken after opening
  // instead of expecting a fixed number.
  std::size_t open = engine::Archive::OpenCount();
  auto kept = archive->LoadAsset("hello.txt");
  // With false, the archive closes but its objects stay in the Assets table. The call with true
  // further down takes them out of it.
  archive->Unload(false);
  EXPECT_FALSE(archive->IsOpen());
  EXPECT_EQ(engine::Archive::OpenCount(), open - 1);
  EXPECT_TRUE(engine::Assets::Contains(*kept));
  EXPECT_EQ(std::dynamic_pointer_cast<engine::TextAsset>(kept)->Text(), "hello");
  // Starts after the unload, so the line it finds can only come from the load attempted on the
  // closed archive.
  engine::LogCapture capture;
  EXPECT_EQ(archive->LoadAsset("hello.txt"), nullptr);
  EXPECT_TRUE(
      capture.Contains(engine::LogLevel::Error, "archive " + path_ + " is unloaded; cannot load hello.txt"));
  EXPECT_TRUE(archive->GetAllAssetNames().empty());

  // Opens the same path while `kept` is still held, to show that sharing of objects belongs to one
  // open archive and not to the file's path.
  auto again = engine::Archive::LoadFromFile(path_);
  auto dropped = again->LoadAsset("hello.txt");
  EXPECT_NE(dropped, kept);  // a new archive decodes anew
  again->Unload(true);
  // Dropped means gone from the table, not destroyed: the shared pointer held here still owns the
  // text, which the next check reads.
  EXPECT_FALSE(engine::Assets::Contains(*dropped));
  EXPECT_EQ(std::dynamic_pointer_cast<engine::TextAsset>(dropped)->Text(), "hello");  // holders stay valid
}

// One ZIP to write and the reason expected for refusing it.
struct BrokenCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  const char* what;
  // Pairs of entry name and content, written as given, so an index can name entries that the ZIP
  // lacks.
  std::vector<std::pair<std::string, std::string>> entries;
  const char* error;
};

// Does not build on ArchiveTest, since these cases need no packed content, only a folder to write
// to.
class BrokenArchiveTest : public ::testing::TestWithParam<BrokenCase> {
 protected:
  testsupport::TempDir dir_;
};

TEST_P(BrokenArchiveTest, IsRefusedWithAReason) {
  auto path = dir_ / "broken.ab";
  testsupport::WriteZip(path, GetParam().entries);
  std::string error;
  // This overload hands the reason back through `error`, which lets the test check why the file
  // was refused and not just that it was.
  EXPECT_EQ(engine::Archive::LoadFromFile(path.string(), error), nullptr);
  EXPECT_THAT(error, HasSubstr(GetParam().error));
}

// Most cases break one thing only. Where the fault lies in an asset's description, the ZIP does
// contain an empty entry x, so that a missing entry cannot be the reason for the refusal. The
// large formats would pass if they were cut to a machine integer: 18446744073709551617 is 2^64 +
// 1, whose low 64 bits are 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenArchiveTest,
    ::testing::Values(
        BrokenCase{"no_index", {{"a.txt", "x"}}, "entry 'archive.json' is missing"},
        BrokenCase{"index_not_json", {{"archive.json", "{"}}, "index is not a JSON object"},
        // 16 KB of nested lists: refused before the JSON library builds them (over a gigabyte).
        BrokenCase{"index_nested_deep",
                   {{"archive.json", R"({"format": 1, "assets": )" + std::string(16000, '[')}},
                   "index refused: nested deeper than 16 levels"},
        BrokenCase{
            "unknown_format", {{"archive.json", R"({"format": 2, "assets": []})"}}, "unknown index format"},
        BrokenCase{
            "format_as_text", {{"archive.json", R"({"format": "1", "assets": []})"}}, "unknown index format"},
        BrokenCase{
            "entry_missing",
            {{"archive.json", R"({"format": 1, "assets": [{"name": "a", "kind": "text", "entry": "x"}]})"}},
            "entry 'x' is missing"},
        BrokenCase{
            "unknown_kind",
            {{"archive.json", R"({"format": 1, "assets": [{"name": "a", "kind": "movie", "entry": "x"}]})"},
             {"x", ""}},
            "asset 'a' has no valid kind"},
        BrokenCase{
            "top_level_sprite",
            {{"archive.json", R"({"format": 1, "assets": [{"name": "a", "kind": "sprite", "entry": "x"}]})"},
             {"x", ""}},
            "asset 'a' has no valid kind"},
        BrokenCase{"sprite_under_text",
                   {{"archive.json", R"({"format": 1, "assets": [{"name": "a", "kind": "text", "entry": "x",
                                        "sub": [{"name": "s", "kind": "sprite", "rect": [0, 0, 1, 1]}]}]})"},
                    {"x", ""}},
                   "sprite 's' is not under a texture"},
        BrokenCase{"twice",
                   {{"archive.json", R"({"format": 1, "assets": [{"name": "a", "kind": "text", "entry": "x"},
                                                                {"name": "a", "kind": "text", "entry": "x"}]})"},
                    {"x", ""}},
                   "asset name 'a' appears twice"},
        BrokenCase{
            "empty_name",
            {{"archive.json", R"({"format": 1, "assets": [{"name": "", "kind": "text", "entry": "x"}]})"},
             {"x", ""}},
            "asset without a valid name"},
        // Numbers are checked as written, before they are converted: 2^32 + 1 must not pass for 1.
        BrokenCase{"format_beyond_int",
                   {{"archive.json", R"({"format": 4294967297, "assets": []})"}},
                   "unknown index format"},
        BrokenCase{"format_beyond_int64",
                   {{"archive.json", R"({"format": 18446744073709551617, "assets": []})"}},
                   "unknown index format"},
        BrokenCase{
            "format_1e300", {{"archive.json", R"({"format": 1e300, "assets": []})"}}, "unknown index format"},
        BrokenCase{
            "sprite_rect_1e300",
            {{"archive.json", R"({"format": 1, "assets": [{"name": "a", "kind": "texture", "entry": "x",
                                        "sub": [{"name": "s", "kind": "sprite", "rect": [0, 0, 1e300, 1]}]}]})"},
             {"x", ""}},
            "sprite 's' has no valid rect"},
        BrokenCase{
            "sprite_pivot_1e300",
            {{"archive.json", R"({"format": 1, "assets": [{"name": "a", "kind": "texture", "entry": "x",
                                        "sub": [{"name": "s", "kind": "sprite", "rect": [0, 0, 1, 1],
                                                 "pivot": [-1e300, 0.5]}]}]})"},
             {"x", ""}},
            "sprite 's' has an invalid pivot"}),
    [](const auto& info) { return std::string(info.param.what); });

// The bundle manifest has its own parser, so the check for oversized numbers is repeated here:
// 4294967297 is 2^32 + 1, and its low 32 bits are 1. The same text with a plain 1 is accepted,
// which shows that the number alone caused the refusal.
TEST(ArchiveManifestTest, AFormatBeyondIntIsNotFormat1) {
  std::string error;
  EXPECT_FALSE(engine::ParseBundleManifest(R"({"format": 4294967297, "bundles": []})", error));
  EXPECT_EQ(error, "manifest is not a JSON object of format 1");
  EXPECT_TRUE(engine::ParseBundleManifest(R"({"format": 1, "bundles": []})", error));
}

// A packed archive whose headers lie about one entry's sizes. Entries in the fixture: atlas.png is
// assets/00000 (stored), its notes assets/00000.0001, beep.wav assets/00001 (deflated), hello.txt
// assets/00002.
struct LyingCase {
  const char* what;
  // The name inside the ZIP, such as assets/00001, not the asset name that LoadAsset takes.
  const char* entry;
  // A size left unset keeps what the packer wrote, so a case can lie about one size and stay
  // truthful about the other.
  assetstest::DeclaredSizes sizes;
  // Only a part of the message, ending before the figures that depend on how many bytes the packer
  // produced.
  const char* error;
};

// Takes the parameter through WithParamInterface because ArchiveTest already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class LyingArchiveTest : public ArchiveTest, public ::testing::WithParamInterface<LyingCase> {};

TEST_P(LyingArchiveTest, IsRefusedBeforeAnythingIsAllocatedForTheLie) {
  std::string bytes = testsupport::ReadFile(path_);
  ASSERT_LT(bytes.size(), 16u << 10);  // a few kilobytes claiming hundreds of megabytes
  // Fails if no entry has this name, so a change in the packer's numbering shows up here and not
  // as an archive that opens unexpectedly.
  ASSERT_TRUE(assetstest::DeclareSizes(bytes, GetParam().entry, GetParam().sizes));
  // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
  // the file before it is loaded. Binary mode keeps the bytes from being translated.
  std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::string error;
  EXPECT_EQ(engine::Archive::LoadFromFile(path_, error), nullptr);
  EXPECT_THAT(error, HasSubstr(GetParam().error));
}

// The first three cases change only the uncompressed size: 500 << 20 is the 524288000 in the
// message, 1 << 20 is 1048576, and (16 << 20) - 1 is 16777215. The last changes only the
// compressed size, to 1 GiB, far more than the file holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, LyingArchiveTest,
    ::testing::Values(LyingCase{"deflated_500MiB",
                                "assets/00001",
                                {500u << 20, {}},
                                "entry 'assets/00001' declares 524288000 bytes from"},
                      LyingCase{"stored_larger",
                                "assets/00000",
                                {1u << 20, {}},
                                "entry 'assets/00000' declares 1048576 bytes from"},
                      LyingCase{"index_16MiB",
                                "archive.json",
                                {(16u << 20) - 1, {}},
                                "entry 'archive.json' declares 16777215 bytes from"},
                      LyingCase{
                          "compressed_beyond_file", "assets/00002", {{}, 1u << 30}, "compressed bytes"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ArchiveTest, EntriesThatTogetherClaimMoreThanTheFileAreRefused) {
  // Each claim alone fits in the file; both together can only be entries sharing bytes.
  std::string bytes = testsupport::ReadFile(path_);
  // Six tenths of the file each: for 2000 bytes that is 1200, which fits, while two make 2400,
  // which does not. Multiplying before dividing keeps the integer arithmetic from giving zero.
  auto share = static_cast<std::uint32_t>(bytes.size() * 6 / 10);
  // A stored entry has equal sizes by definition, so both are set; otherwise the mismatch could be
  // refused before the total is looked at.
  ASSERT_TRUE(assetstest::DeclareSizes(bytes, "assets/00000", {share, share}));  // stored
  ASSERT_TRUE(assetstest::DeclareSizes(bytes, "assets/00001", {{}, share}));     // deflated
  std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::string error;
  EXPECT_EQ(engine::Archive::LoadFromFile(path_, error), nullptr);
  // Rewriting headers overwrites bytes in place, so bytes.size() is still the size of the file on
  // disk.
  EXPECT_EQ(error, fmt::format("entries declare more compressed bytes than the file's {}", bytes.size()));
}

// A deflated entry whose bytes do not match what its headers declare opens (the headers are plausible)
// but does not load: a CRC that differs, and sizes one byte short or long of what inflates.
TEST_F(ArchiveTest, ADeflatedEntryThatDoesNotInflateToWhatItDeclaresIsNotLoaded) {
  const std::string original = testsupport::ReadFile(path_);
  // With both sizes unset, DeclareSizes changes nothing and just reports the current ones. It
  // needs a modifiable string, hence the temporary copy, which lives until the end of the
  // statement.
  auto declared = assetstest::DeclareSizes(*std::make_unique<std::string>(original), "assets/00001", {});
  ASSERT_TRUE(declared && declared->size);
  const std::uint32_t size = *declared->size;
  // Each function alters the string it is given and returns whether the entry was found. The two
  // size lies differ from the true size by one byte and leave the compressed size alone.
  const std::vector<std::pair<std::string, std::function<bool(std::string&)>>> lies = {
      {"crc", [](std::string& zip) { return assetstest::DeclareCrc(zip, "assets/00001", 0x12345678u); }},
      {"short",
       [&](std::string& zip) {
         return assetstest::DeclareSizes(zip, "assets/00001", {size - 1, {}}).has_value();
       }},
      {"long",
       [&](std::string& zip) {
         return assetstest::DeclareSizes(zip, "assets/00001", {size + 1, {}}).has_value();
       }},
  };
  for (const auto& [what, lie] : lies) {
    // Starts from the untouched archive every time, so the lies do not add up.
    std::string bytes = original;
    ASSERT_TRUE(lie(bytes)) << what;
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Created anew in each round, so a line logged for an earlier lie cannot satisfy this one.
    engine::LogCapture capture;
    auto archive = engine::Archive::LoadFromFile(path_);
    // Opening must succeed here: the mismatch only comes to light when the entry is inflated by
    // the load below.
    ASSERT_NE(archive, nullptr) << what;
    EXPECT_EQ(archive->LoadAsset("beep.wav"), nullptr) << what;
    EXPECT_TRUE(
        capture.Contains(engine::LogLevel::Error, "archive " + path_ + ": cannot read asset beep.wav"))
        << what;
    EXPECT_NE(archive->LoadAsset("hello.txt"), nullptr) << what;  // the other entries still load
    // TearDown runs once per test, not per round, so the table is emptied here as well.
    engine::Assets::Clear();
  }
}

TEST(ArchiveFileTest, MissingTruncatedAndForeignFilesAreRefused) {
  testsupport::TempDir dir;
  std::string error;
  EXPECT_EQ(engine::Archive::LoadFromFile((dir / "none.ab").string(), error), nullptr);
  // The part after the colon is the system's own text for a file that does not exist.
  EXPECT_EQ(error, "cannot open the file: No such file or directory");

  testsupport::Content content;
  content.Write("m/a.txt", "some text that is long enough to be cut in half");
  ASSERT_TRUE(content.Pack(R"({"archives": [{"name": "m.ab", "folder": "m"}]})", dir.Path()).ok);
  std::string bytes = testsupport::ReadFile(dir / "m.ab");
  // An empty file reads as a ZIP without entries, so it lacks the index; a cut one is no ZIP at all.
  for (auto [keep, reason] :
       {std::pair{std::size_t{0}, "entry 'archive.json' is missing"},
        std::pair{bytes.size() / 2, "not a ZIP archive"}, std::pair{bytes.size() - 1, "not a ZIP archive"}}) {
    // Writes only the first `keep` bytes, replacing the previous round's file. Losing a single
    // byte is enough, because a ZIP is read from the record at its end.
    std::ofstream(dir / "cut.ab", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(keep));
    EXPECT_EQ(engine::Archive::LoadFromFile((dir / "cut.ab").string(), error), nullptr) << keep;
    EXPECT_THAT(error, HasSubstr(reason)) << keep;
  }
}

}  // namespace
