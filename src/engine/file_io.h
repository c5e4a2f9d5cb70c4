#pragma once
// The one way the client reads and writes whole files. Every path here may come from outside input
// (a settings file, a scene, a pack description, a downloaded archive), so each helper refuses what it
// cannot handle safely instead of trusting the caller to have checked:
//
// - a bounded read takes only regular files, and never more than the caller's limit. A FIFO, a device or
//   a folder is refused without reading (a FIFO opened for reading would otherwise block until a writer
//   comes, forever when none does), and a file over the limit is refused before its bytes are taken;
// - an atomic write leaves the old file or the complete new one, even if the process dies or the disk
//   fills in the middle: the bytes go to a temporary file beside the target, are synced, and the
//   temporary file is renamed over the target; the folder is synced so the rename itself is durable;
// - a folder swap replaces a whole folder (a bundle root) at once with one prepared beside it;
// - confinement turns a name from outside input into a path inside a root folder, or refuses it when it
//   would leave the root (`..`, an absolute name, a link pointing out).
//
// A read's error says what is wrong with the file, to follow its name ("is a FIFO, not a regular file",
// "is longer than 1048576 bytes", "cannot open the file: No such file or directory"); a write's error names the file and the reason
// ("cannot write '/x/y': No space left on device").

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// --- Bounded reads
// ------------------------------------------------------------------------------------------

// The whole file, when it is a regular file of at most `maxBytes`; otherwise nothing and `error`.
std::optional<std::string> ReadFileBounded(const std::filesystem::path& path, std::uint64_t maxBytes,
                                           std::string& error);
// The same as bytes. `progress`, when given, follows the share read so far (0 to `progressScale`).
std::optional<std::vector<std::uint8_t>> ReadFileBytesBounded(const std::filesystem::path& path,
                                                              std::uint64_t maxBytes, std::string& error,
                                                              std::atomic<float>* progress = nullptr,
                                                              float progressScale = 1.0f);

// --- Atomic writes
// ------------------------------------------------------------------------------------------

// False (with `error` naming the file and the reason, and the target untouched) when any step fails.
// Missing folders on the way are created.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);
// The same, logging the error.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Many files replaced atomically for one durability pass instead of one per file (a group commit). Stage
// writes a file's bytes to a temporary file beside its target, unsynced; Commit makes every staged file
// durable together (a batch of kManyFiles or more with one sync of the file system, fewer from a few
// threads at once, so the file system joins their journal commits), renames each over its target in
// staging order, and syncs each folder involved once. A process that dies at any point leaves every target
// old or complete-new. A caller that records what it wrote (a version list) records it only after Commit
// returned true, so the record never names bytes that are not durably on disk. Each staged file holds a
// descriptor until Commit: keep a batch to a few hundred files.
class StagedFiles;

// One file of a StagedFiles written in pieces by its caller (bytes that arrive over time and should not
// wait in memory): a temporary file beside its target, open for writing, that a StagedFiles adopts once
// written. Dropped without being adopted, it is removed.
class StagedFile {
 public:
  // False (with `error` naming the file and the reason) when the temporary file cannot be made; missing
  // folders on the way are created.
  bool Open(const std::filesystem::path& path, std::string& error);
  // False (with `error`) when the bytes cannot be written; the file is removed then.
  bool Write(std::string_view bytes, std::string& error);
  bool IsOpen() const { return fd_ >= 0; }
  const std::filesystem::path& Target() const { return target_; }
  // Removes the temporary file (when there is one).
  void Discard();

  StagedFile() = default;
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() { Discard(); }

 private:
  friend class StagedFiles;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
};

class StagedFiles {
 public:
  StagedFiles() = default;
  StagedFiles(StagedFiles&& other) noexcept;
  StagedFiles& operator=(StagedFiles&& other) noexcept;
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  // Whatever was staged and not committed is removed; the targets stay as they were.
  ~StagedFiles();

  // False (with `error` naming the file and the reason) when the temporary file cannot be written;
  // nothing of it is left then. Missing folders on the way are created.
  bool Stage(const std::filesystem::path& path, std::string_view bytes, std::string& error);
  // Takes over a file written by its caller; it is committed with the others.
  void Adopt(StagedFile file);
  // False (with `error`) when a step fails: then no further file is renamed (those renamed before hold
  // their complete new bytes) and the rest are removed. Nothing is staged afterwards in either case.
  bool Commit(std::string& error);
  // Removes what is staged, leaving every target as it was.
  void Discard();
  std::size_t Size() const { return files_.size(); }

  // From this many files on, a commit syncs their file system once instead of each file.
  static constexpr std::size_t kManyFiles = 8;

 private:
  struct File {
    std::filesystem::path target;
    std::filesystem::path temporary;
    int fd = -1;
  };
  std::vector<File> files_;
};

// Writes a file that no reader looks at yet (one inside a folder staged for `SwapInFolder`): the bytes,
// then a sync. False (with `error` naming the file and the reason) when any step fails.
bool WriteFileSynced(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// The same for many files of one file system (a whole staged folder), made durable together: from
// StagedFiles::kManyFiles files on, with one sync of their file system instead of a journal commit per
// file. That sync is asked through a descriptor opened before the first write, so a write-back error of
// any of the files is reported there. False when a step fails: `error` names the file (or the folder,
// when the sync failed) and the reason, and `failed` is the index of that file (files.size() for the
// sync). The files written by then are left for the caller, who removes the staged folder.
struct FileBytes {
  std::filesystem::path path;
  std::string_view bytes;
};
bool WriteFilesSynced(const std::vector<FileBytes>& files, std::string& error, std::size_t& failed);

// Makes the folder's entries (renames, new files) durable; false (with `error`) when it cannot.
bool SyncFolder(const std::filesystem::path& folder, std::string& error);

// Puts the folder `staged` in the place of `target` in one step: a reader (or a process that dies here)
// sees the old folder or the new one, never a mix and never none. Afterwards `staged` holds the old
// target, for the caller to remove; when there was no target, `staged` is gone. Both must lie in one
// file system, best side by side. Where the file system cannot exchange two names at once, the old
// target is moved aside first, and for that moment there is no `target`.
bool SwapInFolder(const std::filesystem::path& staged, const std::filesystem::path& target,
                  std::string& error);

// Removes, below `folder` (links not followed, at most `maxEntries` entries looked at), the temporary
// files that writers of this kind left when their process died before renaming them: a kill in the
// middle of a large update would otherwise leave up to a batch of them for good. A temporary file of a
// process that still runs (another instance at work) is left alone. Returns how many were removed.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& folder, std::size_t maxEntries = 1'000'000);

// --- Confinement ----------------------------------------------------------------------------------------

// `name` (relative, "/"-separated) as a path inside `root`, or nothing with a log line naming `what` when
// it is empty, absolute, holds a `..` segment, a backslash or a NUL, or leads out of the root through a
// link. A name that does not exist (yet) is confined by its text and by the links of the part that does.
std::optional<std::filesystem::path> ConfinedPath(const std::filesystem::path& root, std::string_view name,
                                                  std::string_view what);
// The same without the log line: `error` says why it was refused.
std::optional<std::filesystem::path> ConfinePath(const std::filesystem::path& root, std::string_view name,
                                                 std::string& error);

// ConfinePath for many names in one root, as a bundle download resolves a thousand: the root is resolved
// once, and so is each folder the names pass through, so a name costs one lstat of its own instead of a
// walk of the whole path twice. Links are still found: a folder not seen before is resolved in full, and
// a name's last part that is a link is resolved in full on every call. The folders' answers are kept for
// the object's life, so keep one for one task (a folder could be replaced by a link afterwards).
class ConfinedRoot {
 public:
  explicit ConfinedRoot(std::filesystem::path root);
  std::optional<std::filesystem::path> Resolve(std::string_view name, std::string& error);
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::optional<std::filesystem::path> base_;                          // the root resolved, once asked for
  std::map<std::string, std::filesystem::path, std::less<>> folders_;  // relative folder -> resolved
};

// True when `path` is `folder` or lies below it; both are taken as they are (make them canonical first).
bool PathIsInside(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace engine
