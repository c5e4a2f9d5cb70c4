#include "engine/archive.h"

#include <fmt/format.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>

#include "engine/assets.h"
#include "engine/audio_clip.h"
#include "engine/engine.h"
#include "engine/file_io.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/template_asset.h"
#include "engine/text_asset.h"
#include "engine/texture.h"

namespace engine {

// The checked contents of one archive file. Built on whichever thread opens the file; afterwards only the
// main thread uses it.
struct ArchiveData {
  struct Located {
    zip_uint64_t index = 0;
    zip_uint64_t size = 0;  // declared, and checked against the archive before anything is allocated
    zip_uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    bool deflated = false;  // and not encrypted: read raw and inflated here
  };
  // One asset or sub-asset as the reader sees it.
  struct Part {
    const std::string* name = nullptr;
    ArchiveAssetKind kind = ArchiveAssetKind::Text;
    Located where;                            // unused for a sprite, which has no bytes of its own
    const ArchiveSubAsset* sprite = nullptr;  // its rectangle and pivot, for a sprite
  };
  std::vector<std::uint8_t> bytes;
  zip_t* zip = nullptr;
  ArchiveIndex index;
  std::unordered_map<std::string, std::size_t> byName;  // asset name -> position in index.assets
  std::vector<std::vector<Part>> parts;                 // parallel to index.assets: the asset, then its subs

  ~ArchiveData() {
    if (zip) zip_discard(zip);
    if (inflaterReady) inflateEnd(&inflater);
  }

  // The entry's bytes; nothing when they cannot be read whole or fail their CRC.
  std::optional<std::string> Read(const Located& where) const {
    if (where.deflated) return Inflate(where);
    zip_file_t* file = zip_fopen_index(zip, where.index, 0);
    if (!file) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(where.size), '\0');
    zip_int64_t got = bytes.empty() ? 0 : zip_fread(file, bytes.data(), where.size);
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != where.size) return std::nullopt;
    return bytes;
  }

 private:
  // A deflated entry's raw bytes from libzip, inflated by one inflater kept for the archive: libzip's own
  // reader sets up (and frees) a 32 KiB window for every entry, which for an archive of many small texts
  // costs more than their inflating. The CRC is checked here, as libzip checks it.
  std::optional<std::string> Inflate(const Located& where) const {
    zip_file_t* file = zip_fopen_index(zip, where.index, ZIP_FL_COMPRESSED);
    if (!file) return std::nullopt;
    scratch.resize(static_cast<std::size_t>(where.compressedSize));
    zip_int64_t got = scratch.empty() ? 0 : zip_fread(file, scratch.data(), where.compressedSize);
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != where.compressedSize) return std::nullopt;
    if (!inflaterReady) {
      inflater = z_stream{};
      if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK) return std::nullopt;
      inflaterReady = true;
    } else if (inflateReset(&inflater) != Z_OK) {
      return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(where.size), '\0');
    inflater.next_in = scratch.data();
    inflater.avail_in = static_cast<uInt>(scratch.size());
    inflater.next_out = reinterpret_cast<Bytef*>(bytes.data());
    inflater.avail_out = static_cast<uInt>(bytes.size());
    // One extra output byte would show an entry longer than it declares: there is no room for it.
    const int status = inflate(&inflater, Z_FINISH);
    if (status != Z_STREAM_END || inflater.total_out != where.size) return std::nullopt;
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    if (crc32_z(0, data, bytes.size()) != where.crc) return std::nullopt;
    return bytes;
  }

  mutable z_stream inflater{};
  mutable bool inflaterReady = false;
  mutable std::vector<Bytef> scratch;  // the entry being read, compressed
};

namespace {

std::atomic<std::size_t> openArchives{0};

// Deflate cannot expand a byte into more than 1032: a larger declared size is a lie, and believing it would
// let a file of a few kilobytes make every read allocate hundreds of megabytes. The slack covers the few
// bytes of a stream's framing.
constexpr zip_uint64_t kMaxDeflateRatio = 1032;
constexpr zip_uint64_t kDeflateSlack = 1024;

// What an entry declares, checked against the archive that holds it before anything is allocated for it.
bool Plausible(const std::string& entry, const zip_stat_t& stat, std::size_t archiveBytes,
               std::string& error) {
  if (!(stat.valid & ZIP_STAT_COMP_SIZE) || !(stat.valid & ZIP_STAT_COMP_METHOD) ||
      stat.comp_size > archiveBytes) {
    error = fmt::format("entry '{}' declares {} compressed bytes in a file of {}", entry, stat.comp_size,
                        archiveBytes);
    return false;
  }
  bool fits = false;
  if (stat.comp_method == ZIP_CM_STORE) {
    fits = stat.size == stat.comp_size;
  } else if (stat.comp_method == ZIP_CM_DEFLATE) {
    fits = stat.size <= stat.comp_size * kMaxDeflateRatio + kDeflateSlack;
  } else {
    error = fmt::format("entry '{}' uses compression method {}, neither stored nor deflated", entry,
                        stat.comp_method);
    return false;
  }
  if (!fits) {
    error = fmt::format("entry '{}' declares {} bytes from {} compressed", entry, stat.size, stat.comp_size);
    return false;
  }
  return true;
}

// Finds the entries the index names and checks what each declares. Entries may not share bytes either:
// overlapping entries would let one small file stand for many large ones, so the compressed sizes of the
// entries found must together fit in the file.
class EntryLocator {
 public:
  EntryLocator(zip_t* zip, std::size_t archiveBytes)
      : zip_(zip),
        archiveBytes_(archiveBytes),
        counted_(static_cast<std::size_t>(std::max<zip_int64_t>(zip_get_num_entries(zip, 0), 0))) {}

  bool Locate(const std::string& entry, ArchiveData::Located& out, std::string& error) {
    zip_int64_t index = zip_name_locate(zip_, entry.c_str(), ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE)) {
      error = fmt::format("entry '{}' is missing", entry);
      return false;
    }
    if (stat.size > ArchiveLimits::kMaxEntryBytes) {
      error = fmt::format("entry '{}' is too large", entry);
      return false;
    }
    if (!Plausible(entry, stat, archiveBytes_, error)) return false;
    auto at = static_cast<std::size_t>(index);
    if (at < counted_.size() && !counted_[at]) {
      counted_[at] = true;
      compressed_ += stat.comp_size;
      if (compressed_ > archiveBytes_) {
        error = fmt::format("entries declare more compressed bytes than the file's {}", archiveBytes_);
        return false;
      }
    }
    const bool plain = !(stat.valid & ZIP_STAT_ENCRYPTION_METHOD) || stat.encryption_method == ZIP_EM_NONE;
    out = {static_cast<zip_uint64_t>(index), stat.size, stat.comp_size, stat.crc,
           plain && stat.comp_method == ZIP_CM_DEFLATE && (stat.valid & ZIP_STAT_CRC) &&
               stat.comp_size <= UINT32_MAX && stat.size <= UINT32_MAX};
    return true;
  }

 private:
  zip_t* zip_;
  std::size_t archiveBytes_;
  std::vector<bool> counted_;  // by entry index: its compressed size is in compressed_
  zip_uint64_t compressed_ = 0;
};

// libzip converts every entry's time with mktime while it reads the central directory, and with TZ unset
// glibc's mktime looks at /etc/localtime again on every call: most of an archive's opening time. Naming
// that same file in TZ, once, makes glibc keep what it read; local time stays what it was.
void KeepTimeZoneLoaded() {
  static const bool once = [] {
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
    return true;
  }();
  (void)once;
}

// Opens the ZIP reader over bytes already in memory and checks the index against the entries. Main
// thread (see ArchiveOpenOperation::Complete).
std::unique_ptr<ArchiveData> Prepare(std::vector<std::uint8_t> bytes, std::string& error) {
  KeepTimeZoneLoaded();
  auto data = std::make_unique<ArchiveData>();
  data->bytes = std::move(bytes);
  const std::size_t size = data->bytes.size();
  zip_error_t zipError;
  zip_error_init(&zipError);
  zip_source_t* source = zip_source_buffer_create(data->bytes.data(), size, 0, &zipError);
  if (source) {
    data->zip = zip_open_from_source(source, ZIP_RDONLY, &zipError);
    if (!data->zip) zip_source_free(source);
  }
  if (!data->zip) {
    error = fmt::format("not a ZIP archive ({})", zip_error_strerror(&zipError));
    zip_error_fini(&zipError);
    return nullptr;
  }
  zip_error_fini(&zipError);

  EntryLocator locator(data->zip, size);
  ArchiveData::Located indexEntry;
  if (!locator.Locate(std::string(kArchiveIndexEntry), indexEntry, error)) return nullptr;
  if (indexEntry.size > ArchiveLimits::kMaxIndexBytes) {
    error = "index too large";
    return nullptr;
  }
  auto indexText = data->Read(indexEntry);
  if (!indexText) {
    error = "index unreadable";
    return nullptr;
  }
  auto index = ParseArchiveIndex(*indexText, error);
  if (!index) return nullptr;
  data->index = std::move(*index);

  const auto& assets = data->index.assets;
  data->parts.resize(assets.size());
  data->byName.reserve(assets.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    data->byName.emplace(assets[i].name, i);
    auto& parts = data->parts[i];
    parts.reserve(assets[i].subAssets.size() + 1);
    parts.push_back({&assets[i].name, assets[i].kind, {}, nullptr});
    if (!locator.Locate(assets[i].entry, parts.back().where, error)) return nullptr;
    for (const auto& sub : assets[i].subAssets) {
      parts.push_back({&sub.name, sub.kind, {}, nullptr});
      if (sub.kind == ArchiveAssetKind::Sprite)
        parts.back().sprite = &sub;
      else if (!locator.Locate(sub.entry, parts.back().where, error))
        return nullptr;
    }
  }
  return data;
}

// The one place that turns a part of an archive into an asset by its kind. A sprite is cut from the
// texture it belongs to (`owner`); every other kind decodes its entry's bytes. nullptr when the bytes do
// not decode (the decoder logs).
std::shared_ptr<Asset> Decode(const ArchiveData::Part& part, std::string bytes,
                              const std::shared_ptr<Asset>& owner) {
  auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  switch (part.kind) {
    case ArchiveAssetKind::Text:
      return TextAsset::Create(*part.name, std::move(bytes));
    case ArchiveAssetKind::Texture:
      return Texture::Decode(*part.name, span);
    case ArchiveAssetKind::AudioClip:
      return AudioClip::Decode(*part.name, span);
    case ArchiveAssetKind::Template:
      return TemplateAsset::Parse(*part.name, bytes);
    case ArchiveAssetKind::Manifest:
      return AssetBundleManifest::Parse(*part.name, bytes);
    case ArchiveAssetKind::Sprite: {
      auto texture = std::dynamic_pointer_cast<Texture>(owner);
      if (!texture || !part.sprite) return nullptr;
      const auto& r = part.sprite->rect;
      auto sprite = Sprite::Create(std::move(texture), {r[0], r[1], r[2], r[3]},
                                   {part.sprite->pivot[0], part.sprite->pivot[1]});
      if (sprite) sprite->SetName(*part.name);
      return sprite;
    }
  }
  return nullptr;
}

// Reads a whole file, bounded, reporting the share read so far; the last tenth stays for opening the ZIP
// reader and checking the index.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path, std::atomic<float>* progress,
                                                  std::string& error) {
  return ReadFileBytesBounded(path, ArchiveLimits::kMaxArchiveBytes, error, progress, 0.9f);
}

std::unique_ptr<ArchiveData> OpenFile(const std::string& path, std::atomic<float>* progress,
                                      std::string& error) {
  auto bytes = ReadFile(path, progress, error);
  if (!bytes) return nullptr;
  return Prepare(std::move(*bytes), error);
}

}  // namespace

// The archive thread's side of one asynchronous open.
struct ArchiveOpenJob {
  std::string path;
  std::atomic<float> progress{0};
  // Guards finished, read, bytes and error: the archive thread writes them, the main thread reads them.
  std::mutex mutex;
  bool finished = false;
  bool read = false;
  std::vector<std::uint8_t> bytes;
  std::string error;
};

namespace {

// One thread reads the files of every asynchronous open, one after another, so archives complete in the
// order they were started.
class ArchiveThread {
 public:
  static ArchiveThread& Instance() {
    static ArchiveThread thread;
    return thread;
  }

  void Enqueue(std::shared_ptr<ArchiveOpenJob> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      ++pending_;
    }
    wake_.notify_one();
  }

  bool Flush(double maxSeconds) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::duration<double>(maxSeconds), [&] { return pending_ == 0; });
  }

 private:
  ArchiveThread() : thread_([this] { Work(); }) {}
  ~ArchiveThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void Work() {
    for (;;) {
      std::shared_ptr<ArchiveOpenJob> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      std::string error;
      auto bytes = ReadFile(job->path, &job->progress, error);
      {
        std::lock_guard jobLock(job->mutex);
        if (bytes) job->bytes = std::move(*bytes);
        job->read = bytes.has_value();
        job->error = std::move(error);
        job->finished = true;
      }
      std::lock_guard lock(mutex_);
      if (--pending_ == 0) idle_.notify_all();
    }
  }

  std::mutex mutex_;  // guards jobs_, pending_ and stop_
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::size_t pending_ = 0;  // queued or being read
  std::deque<std::shared_ptr<ArchiveOpenJob>> jobs_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

// --- Archive ---------------------------------------------------------------------------------------------

std::shared_ptr<Archive> Archive::LoadFromFile(const std::string& path, std::string& error) {
  auto data = OpenFile(path, nullptr, error);
  if (!data) return nullptr;
  return std::shared_ptr<Archive>(new Archive(path, std::move(data)));
}

std::shared_ptr<Archive> Archive::LoadFromFile(const std::string& path) {
  std::string error;
  return LoadFromFile(path, error);
}

std::shared_ptr<ArchiveOpenOperation> Archive::LoadFromFileAsync(std::string path) {
  auto operation = std::shared_ptr<ArchiveOpenOperation>(new ArchiveOpenOperation(std::move(path)));
  ArchiveThread::Instance().Enqueue(operation->shared_);
  if (operation->hasEngine_) {
    std::weak_ptr<ArchiveOpenOperation> weak = operation;
    Engine& engine = Engine::Current();
    auto id = std::make_shared<Engine::FrameServiceId>();
    *id = engine.AddFrameService([weak, id, &engine] {
      auto live = weak.lock();
      if (!live || live->Poll()) engine.RemoveFrameService(*id);
    });
  }
  return operation;
}

Archive::Archive(std::string path, std::unique_ptr<ArchiveData> data)
    : path_(std::move(path)), data_(std::move(data)) {
  loaded_.resize(data_->parts.size());
  for (std::size_t i = 0; i < loaded_.size(); ++i)
    loaded_[i].resize(data_->parts[i].size());
  ++openArchives;
}

Archive::~Archive() {
  if (data_) --openArchives;
}

std::size_t Archive::OpenCount() {
  return openArchives.load();
}

bool Archive::FlushAsyncOpens(double maxSeconds) {
  return ArchiveThread::Instance().Flush(maxSeconds);
}

std::vector<std::string> Archive::GetAllAssetNames() const {
  std::vector<std::string> names;
  if (!data_) return names;
  names.reserve(data_->index.assets.size());
  for (const auto& record : data_->index.assets)
    names.push_back(record.name);
  return names;
}

bool Archive::Contains(std::string_view name) const {
  return data_ && data_->byName.contains(std::string(name));
}

std::shared_ptr<Asset> Archive::LoadPart(std::size_t position, std::size_t part,
                                         const std::shared_ptr<Asset>& owner) {
  std::weak_ptr<Asset>& slot = loaded_[position][part];
  if (auto live = slot.lock()) return live;
  const ArchiveData::Part& what = data_->parts[position][part];
  std::string bytes;
  if (what.kind != ArchiveAssetKind::Sprite) {
    auto read = data_->Read(what.where);
    if (!read) {
      log::Error("archive {}: cannot read {} {}", path_, part == 0 ? "asset" : "sub-asset", *what.name);
      return nullptr;
    }
    bytes = std::move(*read);
  }
  auto asset = Decode(what, std::move(bytes), owner);
  if (!asset) return nullptr;
  Assets::Add(asset);
  slot = asset;
  return asset;
}

std::shared_ptr<Asset> Archive::LoadAsset(std::string_view name) {
  if (!data_) {
    log::Error("archive {} is unloaded; cannot load {}", path_, name);
    return nullptr;
  }
  auto it = data_->byName.find(std::string(name));
  if (it == data_->byName.end()) return nullptr;
  return LoadPart(it->second, 0, nullptr);
}

std::vector<std::shared_ptr<Asset>> Archive::LoadAssetWithSubAssets(std::string_view name) {
  std::vector<std::shared_ptr<Asset>> all;
  if (!data_) {
    log::Error("archive {} is unloaded; cannot load {}", path_, name);
    return all;
  }
  auto it = data_->byName.find(std::string(name));
  if (it == data_->byName.end()) return all;
  auto main = LoadPart(it->second, 0, nullptr);
  if (!main) return all;
  const std::size_t parts = data_->parts[it->second].size();
  all.reserve(parts);
  all.push_back(main);
  for (std::size_t part = 1; part < parts; ++part)
    if (auto sub = LoadPart(it->second, part, main)) all.push_back(std::move(sub));
  return all;
}

void Archive::Unload(bool unloadAllLoadedObjects) {
  if (unloadAllLoadedObjects) {
    for (auto& parts : loaded_)
      for (auto& weak : parts)
        if (auto asset = weak.lock()) Assets::Unload(*asset);
  }
  loaded_.clear();
  if (data_) {
    data_.reset();
    --openArchives;
  }
}

// --- ArchiveOpenOperation ----------------------------------------------------------------------------------

ArchiveOpenOperation::ArchiveOpenOperation(std::string path)
    : path_(std::move(path)), shared_(std::make_shared<ArchiveOpenJob>()) {
  shared_->path = path_;
  hasEngine_ = Engine::HasCurrent();
  if (hasEngine_) startFrame_ = Engine::Current().FrameCount();
}

ArchiveOpenOperation::~ArchiveOpenOperation() = default;

// Without an engine there are no frames to wait for: the operation completes when asked after the
// archive thread has finished.
bool ArchiveOpenOperation::IsDone() const {
  if (!hasEngine_) const_cast<ArchiveOpenOperation*>(this)->Poll();
  return done_;
}

float ArchiveOpenOperation::Progress() const {
  if (!hasEngine_) const_cast<ArchiveOpenOperation*>(this)->Poll();
  return progress_;
}

bool ArchiveOpenOperation::Poll() {
  if (done_) return true;
  progress_ = std::min(shared_->progress.load(), 0.9f);
  std::unique_lock lock(shared_->mutex);
  if (!shared_->finished) return false;
  lock.unlock();
  if (hasEngine_ && Engine::Current().FrameCount() <= startFrame_) return false;
  Complete();
  return true;
}

void ArchiveOpenOperation::Complete() {
  std::vector<std::uint8_t> bytes;
  bool read = false;
  {
    std::lock_guard lock(shared_->mutex);
    bytes = std::move(shared_->bytes);
    read = shared_->read;
    error_ = shared_->error;
  }
  // The ZIP reader is opened here, on the main thread: libzip converts entry times with mktime, which
  // rewrites the C library's time-zone state, and the packer and synchronous opens use libzip here too.
  if (read) {
    auto data = Prepare(std::move(bytes), error_);
    if (data) archive_ = std::shared_ptr<Archive>(new Archive(path_, std::move(data)));
  }
  done_ = true;
  progress_ = 1.0f;
}

}  // namespace engine
