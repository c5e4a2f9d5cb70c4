// The packaged content in both its forms, a folder and a zip archive made of the same files: the same
// reads give the same bytes, and the same names and files are refused, each saying why.
#include "engine/packaged_content.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"
#include "support/zip_folder.h"

namespace {

namespace fs = std::filesystem;

// Makes missing parent folders first, since opening a stream doesn't create them. Binary mode
// keeps the byte count equal to the text's length, which the read limits below depend on.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

class PackagedContentTest : public ::testing::TestWithParam<bool> {
 protected:
  PackagedContentTest() {
    WriteText(dir_ / "package/AssetBundles/Android/Versions.txt", "a.ab#1\n");
    // Ten bytes, so the limits 10 and 9 below fall on either side of what is allowed.
    WriteText(dir_ / "package/AssetBundles/Android/games/a.ab", "0123456789");
    WriteText(dir_ / "outside/secret.txt", "s");
    if (Zipped()) {
      // EXPECT rather than ASSERT: a fatal assertion returns from the function, which GoogleTest
      // doesn't allow in a constructor.
      EXPECT_TRUE(testsupport::ZipFolder(dir_ / "package", dir_ / "package.zip"));
      location_ = dir_ / "package.zip";
    } else {
      // The link leads from inside the package to a folder beside it; the archive form is made
      // without it.
      fs::create_directory_symlink(dir_ / "outside", dir_ / "package/out");
      location_ = dir_ / "package";
    }
    content_ = engine::OpenPackagedContent(location_);
  }
  bool Zipped() const { return GetParam(); }

  // Declared first, so it is destroyed last and outlives the content opened from it.
  testsupport::TempDir dir_;
  fs::path location_;
  std::unique_ptr<platform::PackagedContent> content_;
};

TEST_P(PackagedContentTest, ReadsFilesWithinTheLimitAndRefusesTheRest) {
  struct Case {
    std::string name;
    std::uint64_t limit;
    std::string text;
    std::string errorHas;
  };
  for (const Case& c : {
           Case{"AssetBundles/Android/games/a.ab", 10, "0123456789", ""},
           Case{"AssetBundles/Android/Versions.txt", 100, "a.ab#1\n", ""},
           Case{"AssetBundles/Android/games/a.ab", 9, "<none>", "is longer than 9 bytes"},
           Case{"AssetBundles/Android/missing.ab", 100, "<none>", "cannot open the file"},
           Case{"AssetBundles/Android/games", 100, "<none>", ""},  // a folder is no file
           Case{"AssetBundles/../AssetBundles/Android/Versions.txt", 100, "<none>", "name '"},
           Case{"/etc/passwd", 100, "<none>", "name '/etc/passwd'"},
           Case{"AssetBundles\\Android\\Versions.txt", 100, "<none>", "is not a relative path"},
           Case{"", 100, "<none>", "name ''"},
       }) {
    std::string error;
    EXPECT_EQ(Text(content_->Read(c.name, c.limit, error)), c.text) << c.name;
    EXPECT_EQ(error.empty(), c.text != "<none>") << c.name << ": " << error;
    // Searching for an empty text succeeds at 0, so rows with an empty errorHas pin no wording;
    // the check above still demands an error exactly when the read gives nothing.
    EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.name << ": " << error;
  }
}

TEST_P(PackagedContentTest, ALogLineNamesWhereAFileIsRead) {
  const std::string name = "AssetBundles/Android/Versions.txt";
  EXPECT_EQ(content_->Describe(name),
            Zipped() ? location_.string() + "!" + name : (location_ / name).string());
}

// The name is a plain relative one and the target exists within the limit, so the link is the
// reason left to refuse it.
TEST_P(PackagedContentTest, ALinkLeadingOutOfTheFolderIsRefused) {
  if (Zipped()) GTEST_SKIP() << "an archive has no links";
  std::string error;
  EXPECT_FALSE(content_->Read("out/secret.txt", 100, error));
  EXPECT_NE(error.find("through a link"), std::string::npos) << error;
}

// Bool() gives false and true, so each TEST_P runs once per form, with Folder or Zip at the end of
// its name.
INSTANTIATE_TEST_SUITE_P(Forms, PackagedContentTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Zip" : "Folder"; });

// Opening reports no failure itself: it returns an object even for a bad location, and the reason
// comes with the read.
TEST(PackagedContentLocationTest, WhatIsNeitherAFolderNorAnArchiveRefusesEveryRead) {
  testsupport::TempDir dir;
  WriteText(dir / "not.zip", "this is no archive");
  struct Case {
    fs::path location;
    std::string errorHas;
  };
  for (const Case& c : {
           Case{dir / "not.zip", "the package is not a readable zip archive"},
           Case{"/dev/null", "the package is neither a folder nor an archive"},
           Case{dir / "missing", "cannot open the file"},  // a folder not made (yet) reads as empty
       }) {
    std::string error;
    EXPECT_FALSE(engine::OpenPackagedContent(c.location)->Read("Versions.txt", 100, error)) << c.location;
    EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.location << ": " << error;
  }
}

}  // namespace
