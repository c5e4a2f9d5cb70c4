#pragma once
// Archives of named assets (the format is in engine/archive_format.h and docs/formats.md).
//
//   auto open = engine::Archive::LoadFromFileAsync(path);   // reads on the archive thread
//   co_await engine::Until([&] { return open->IsDone(); });  // never done in the frame that started it
//   if (auto archive = open->GetArchive()) {
//     auto text = archive->LoadAsset("LuaScriptList");       // decoded now, registered with Assets
//     archive->Unload(false);                                // closes it; `text` stays valid
//   }
//
// An opened archive keeps the file's bytes in memory, so reading assets needs no further file access.
// Loading decodes on the main thread and registers the asset with the asset table (engine/assets.h);
// asking twice for a name gives the same object while it lives. Main thread only, except that the file
// of an asynchronous open is read on the archive thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/archive_format.h"
#include "engine/asset.h"
#include "engine/asset_bundle_manifest.h"  // the manifest asset a platform manifest archive holds

namespace engine {

class ArchiveOpenOperation;
struct ArchiveData;     // the file's bytes, the open ZIP reader and the checked index (archive.cpp)
struct ArchiveOpenJob;  // what the archive thread reads for one asynchronous open (archive.cpp)

class Archive {
 public:
  // Opens synchronously; nullptr when the file is missing or not a valid archive, with the reason in
  // `error`. Logs nothing: the caller knows what the archive was for.
  static std::shared_ptr<Archive> LoadFromFile(const std::string& path, std::string& error);
  // The same, for a caller that needs no reason.
  static std::shared_ptr<Archive> LoadFromFile(const std::string& path);
  // Starts an asynchronous open. Archives opened this way complete one after another, in the order
  // started, and never in the frame that started them.
  static std::shared_ptr<ArchiveOpenOperation> LoadFromFileAsync(std::string path);

  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  const std::string& Path() const { return path_; }
  // False after Unload.
  bool IsOpen() const { return data_ != nullptr; }

  // Names of the archive's assets (sub-assets are reached through their asset), in index order.
  std::vector<std::string> GetAllAssetNames() const;
  bool Contains(std::string_view name) const;
  // The asset of that name; nullptr when there is none or it cannot be decoded (the decoder logs).
  std::shared_ptr<Asset> LoadAsset(std::string_view name);
  // The asset followed by its sub-assets in index order; empty when there is no such asset.
  std::vector<std::shared_ptr<Asset>> LoadAssetWithSubAssets(std::string_view name);

  // Closes the archive and frees its bytes. Objects already loaded stay valid; with
  // `unloadAllLoadedObjects` they are also dropped from the asset table (holders keep valid objects).
  void Unload(bool unloadAllLoadedObjects);

  // Every archive opened and not yet unloaded, for the engine's bookkeeping and tests.
  static std::size_t OpenCount();
  // Blocks until the archive thread has read every file of the asynchronous opens started so far, or
  // `maxSeconds` have passed; true when it has. The operations still complete at the next frame, which
  // lets a test know exactly which frame that is.
  static bool FlushAsyncOpens(double maxSeconds);

 private:
  friend class ArchiveOpenOperation;
  Archive(std::string path, std::unique_ptr<ArchiveData> data);
  // Part 0 of an asset is the asset itself, part 1 + s its sub-asset s; `owner` is part 0, for sprites.
  std::shared_ptr<Asset> LoadPart(std::size_t position, std::size_t part,
                                  const std::shared_ptr<Asset>& owner);

  std::string path_;
  std::unique_ptr<ArchiveData> data_;
  // What is loaded and still alive, parallel to the parts of each asset of the index.
  std::vector<std::vector<std::weak_ptr<Asset>>> loaded_;
};

// An asynchronous open in progress. Main thread only. Its state changes only between frames (the
// engine's frame services poll it), so every reader within one frame sees the same answer.
class ArchiveOpenOperation {
 public:
  ~ArchiveOpenOperation();
  ArchiveOpenOperation(const ArchiveOpenOperation&) = delete;
  ArchiveOpenOperation& operator=(const ArchiveOpenOperation&) = delete;

  const std::string& Path() const { return path_; }
  bool IsDone() const;
  // 0 to 1: the share of the file read so far, kept below 1 until the operation is done.
  float Progress() const;
  // Archive opens never activate a scene; the flag is here for callers written against engines that do.
  bool AllowSceneActivation() const { return true; }
  // The opened archive once done; nullptr while running and when the open failed.
  const std::shared_ptr<Archive>& GetArchive() const { return archive_; }
  // Why the open failed; empty otherwise.
  const std::string& Error() const { return error_; }

 private:
  friend class Archive;
  explicit ArchiveOpenOperation(std::string path);
  // One frame's look at the archive thread's work; completes the operation when that work is finished
  // and the frame that started it is over. Returns true once done.
  bool Poll();
  void Complete();

  std::string path_;
  std::shared_ptr<ArchiveOpenJob> shared_;
  std::uint64_t startFrame_ = 0;
  bool hasEngine_ = false;
  bool done_ = false;
  float progress_ = 0;
  std::shared_ptr<Archive> archive_;
  std::string error_;
};

}  // namespace engine
