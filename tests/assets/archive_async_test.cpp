// Asynchronous archive opens: read on the archive thread, completed by the engine's frame services, never
// in the frame that started them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/archive.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/text_asset.h"
#include "support/packing/pack_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr double kWait = 10.0;  // real seconds the archive thread gets for a tiny file

// Starts one open from inside a frame and notes what the operation reports later in that same
// frame, once in Update and once in LateUpdate.
class Opener : public engine::Component {
  ENGINE_COMPONENT(Opener)
 public:
  std::string path;
  std::shared_ptr<engine::ArchiveOpenOperation> operation;
  // Both flags start as true, so a test expecting false also fails when the line that should set
  // them never ran.
  bool doneInStartingFrame = true;
  bool doneInLateUpdate = true;
  void Update() override {
    // Update runs again in the second frame; without this check it would replace the operation
    // being watched.
    if (operation) return;
    operation = engine::Archive::LoadFromFileAsync(path);
    // Even with the file read completely, this frame must not see the archive.
    EXPECT_TRUE(engine::Archive::FlushAsyncOpens(kWait));
    doneInStartingFrame = operation->IsDone();
  }
  void LateUpdate() override {
    // Looks only while the frame count is 1, so that the second frame, in which the open
    // completes, does not overwrite the answer.
    if (operation && engine::Engine::Current().FrameCount() == 1) doneInLateUpdate = operation->IsDone();
  }
};

class ArchiveAsyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content_.Write("m/hello.txt", "hello");
    // A failed pack is fatal here, so the test body does not run against an archive that was never
    // written.
    ASSERT_TRUE(content_.Pack(R"({"archives": [{"name": "m.ab", "folder": "m"}]})", out_.Path()).ok);
    path_ = (out_ / "m.ab").string();
  }
  void TearDown() override { engine::Assets::Clear(); }

  testsupport::Content content_;
  testsupport::TempDir out_;
  std::string path_;
  // Declared last and so destroyed first: the engine is gone before the temporary folder that
  // holds its archive.
  engine::Engine engine_;
};

TEST_F(ArchiveAsyncTest, CompletesAtTheStartOfTheNextFrame) {
  auto operation = engine::Archive::LoadFromFileAsync(path_);
  EXPECT_FALSE(operation->IsDone());
  EXPECT_EQ(operation->GetArchive(), nullptr);
  // Waits until the file has been read, so the checks that follow show that completion depends on
  // the engine's step and not on the reading.
  ASSERT_TRUE(engine::Archive::FlushAsyncOpens(kWait));
  EXPECT_FALSE(operation->IsDone());  // nothing changes between frames
  EXPECT_LT(operation->Progress(), 1.0f);
  engine_.Step();
  ASSERT_TRUE(operation->IsDone());
  EXPECT_EQ(operation->Progress(), 1.0f);
  EXPECT_TRUE(operation->AllowSceneActivation());
  ASSERT_TRUE(operation->GetArchive());
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(operation->GetArchive()->LoadAsset("hello.txt"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text(), "hello");
}

TEST_F(ArchiveAsyncTest, NeverCompletesInTheFrameThatStartedIt) {
  auto* opener = engine::GameObject::Create("opener")->AddComponent<Opener>();
  opener->path = path_;
  engine_.Step();
  EXPECT_FALSE(opener->doneInStartingFrame);
  EXPECT_FALSE(opener->doneInLateUpdate);
  engine_.Step();
  EXPECT_TRUE(opener->operation->IsDone());
  EXPECT_TRUE(opener->operation->GetArchive());
}

TEST_F(ArchiveAsyncTest, OpensCompleteInTheOrderStartedAndFailuresCarryTheirReason) {
  auto first = engine::Archive::LoadFromFileAsync(path_);
  // The failing open stands between two good ones, to show that it does not hold up the one behind
  // it.
  auto missing = engine::Archive::LoadFromFileAsync((out_ / "none.ab").string());
  auto second = engine::Archive::LoadFromFileAsync(path_);
  ASSERT_TRUE(engine::Archive::FlushAsyncOpens(kWait));
  engine_.Step();
  EXPECT_TRUE(first->IsDone() && missing->IsDone() && second->IsDone());
  EXPECT_TRUE(first->GetArchive());
  EXPECT_TRUE(second->GetArchive());
  // Opening the same path twice gives two separate archives.
  EXPECT_NE(first->GetArchive(), second->GetArchive());
  EXPECT_EQ(missing->GetArchive(), nullptr);
  EXPECT_EQ(missing->Error(), "cannot open the file: No such file or directory");
  // A failed open is finished too, so its progress is full although it has no archive.
  EXPECT_EQ(missing->Progress(), 1.0f);
}

TEST_F(ArchiveAsyncTest, DroppedOperationsAndEnginesLeaveNothingBehind) {
  // Taken as a baseline, so the check at the end compares against it instead of assuming that no
  // archive is open.
  std::size_t open = engine::Archive::OpenCount();
  engine::Archive::LoadFromFileAsync(path_).reset();  // dropped at once
  std::shared_ptr<engine::ArchiveOpenOperation> pending;
  {
    // The open started in this block belongs to the inner engine, which is destroyed with the file
    // already read but no step taken to complete it.
    engine::Engine other;
    pending = engine::Archive::LoadFromFileAsync(path_);
    ASSERT_TRUE(engine::Archive::FlushAsyncOpens(kWait));
  }
  // The engine that would have completed it is gone; the operation stays unfinished and harmless.
  engine_.Step();
  engine_.Step();
  EXPECT_FALSE(pending->IsDone());
  // Checked while `pending` is still held, so an unfinished operation must not count as an open
  // archive either.
  EXPECT_EQ(engine::Archive::OpenCount(), open);
}

}  // namespace
