#include "engine/archive.h"

#include <fmt/format.h>
#include <zip.h>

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
    zip_uint64_t size = 0;
  };
  std::vector<std::uint8_t> bytes;
  zip_t* zip = nullptr;
  ArchiveIndex index;
  std::unordered_map<std::string, std::size_t> byName;  // asset name -> position in index.assets
  std::vector<Located> mainEntries;                     // parallel to index.assets
  std::vector<std::vector<Located>> subEntries;         // parallel to each asset's sub-assets

  ~ArchiveData() {
    if (zip) zip_discard(zip);
  }

  // The entry's bytes; nothing when libzip cannot read them whole.
  std::optional<std::string> Read(const Located& where) const {
    zip_file_t* file = zip_fopen_index(zip, where.index, 0);
    if (!file) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(where.size), '\0');
    zip_int64_t got = bytes.empty() ? 0 : zip_fread(file, bytes.data(), where.size);
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != where.size) return std::nullopt;
    return bytes;
  }
};

namespace {

std::atomic<std::size_t> openArchives{0};

bool Locate(zip_t* zip, const std::string& entry, ArchiveData::Located& out, std::string& error) {
  zip_int64_t index = zip_name_locate(zip, entry.c_str(), ZIP_FL_ENC_RAW);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (index < 0 || zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE)) {
    error = fmt::format("entry '{}' is missing", entry);
    return false;
  }
  if (stat.size > ArchiveLimits::kMaxEntryBytes) {
    error = fmt::format("entry '{}' is too large", entry);
    return false;
  }
  out = {static_cast<zip_uint64_t>(index), stat.size};
  return true;
}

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
  zip_error_t zipError;
  zip_error_init(&zipError);
  zip_source_t* source = zip_source_buffer_create(data->bytes.data(), data->bytes.size(), 0, &zipError);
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

  ArchiveData::Located indexEntry;
  if (!Locate(data->zip, std::string(ArchiveLimits::kIndexEntry), indexEntry, error)) return nullptr;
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
  data->mainEntries.resize(assets.size());
  data->subEntries.resize(assets.size());
  data->byName.reserve(assets.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    data->byName.emplace(assets[i].name, i);
    if (!Locate(data->zip, assets[i].entry, data->mainEntries[i], error)) return nullptr;
    data->subEntries[i].resize(assets[i].subAssets.size());
    for (std::size_t s = 0; s < assets[i].subAssets.size(); ++s) {
      const auto& sub = assets[i].subAssets[s];
      if (sub.kind != ArchiveAssetKind::Sprite &&
          !Locate(data->zip, sub.entry, data->subEntries[i][s], error))
        return nullptr;
    }
  }
  return data;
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
  std::mutex mutex;  // guards finished, read, bytes and error: the archive thread writes, the main thread reads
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

std::shared_ptr<Archive> Archive::LoadFromFile(const std::string& path, std::string* error) {
  std::string reason;
  auto data = OpenFile(path, nullptr, reason);
  if (!data) {
    if (error) *error = std::move(reason);
    return nullptr;
  }
  return std::shared_ptr<Archive>(new Archive(path, std::move(data)));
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
  loaded_.resize(data_->index.assets.size());
  for (std::size_t i = 0; i < loaded_.size(); ++i)
    loaded_[i].subs.resize(data_->index.assets[i].subAssets.size());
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

std::shared_ptr<Asset> Archive::LoadMain(std::size_t position) {
  if (auto live = loaded_[position].main.lock()) return live;
  const ArchiveAssetRecord& record = data_->index.assets[position];
  auto bytes = data_->Read(data_->mainEntries[position]);
  if (!bytes) {
    log::Error("archive {}: cannot read asset {}", path_, record.name);
    return nullptr;
  }
  auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  std::shared_ptr<Asset> asset;
  switch (record.kind) {
    case ArchiveAssetKind::Text:
      asset = TextAsset::Create(record.name, std::move(*bytes));
      break;
    case ArchiveAssetKind::Texture:
      asset = Texture::Decode(record.name, span);
      break;
    case ArchiveAssetKind::AudioClip:
      asset = AudioClip::Decode(record.name, span);
      break;
    case ArchiveAssetKind::Template:
      asset = TemplateAsset::Parse(record.name, *bytes);
      break;
    case ArchiveAssetKind::Manifest:
      asset = AssetBundleManifest::Parse(record.name, *bytes);
      break;
    case ArchiveAssetKind::Sprite:
      break;  // the index reader admits sprites only as sub-assets
  }
  if (!asset) return nullptr;
  Assets::Add(asset);
  loaded_[position].main = asset;
  return asset;
}

std::shared_ptr<Asset> Archive::LoadSub(std::size_t position, std::size_t s,
                                        const std::shared_ptr<Asset>& main) {
  if (auto live = loaded_[position].subs[s].lock()) return live;
  const ArchiveSubAsset& sub = data_->index.assets[position].subAssets[s];
  std::shared_ptr<Asset> asset;
  if (sub.kind == ArchiveAssetKind::Sprite) {
    auto texture = std::dynamic_pointer_cast<Texture>(main);
    if (!texture) return nullptr;
    asset = Sprite::Create(texture, {sub.rect[0], sub.rect[1], sub.rect[2], sub.rect[3]},
                           {sub.pivot[0], sub.pivot[1]});
    if (asset) asset->SetName(sub.name);
  } else {
    auto bytes = data_->Read(data_->subEntries[position][s]);
    if (!bytes) {
      log::Error("archive {}: cannot read sub-asset {}", path_, sub.name);
      return nullptr;
    }
    auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    switch (sub.kind) {
      case ArchiveAssetKind::Text:
        asset = TextAsset::Create(sub.name, std::move(*bytes));
        break;
      case ArchiveAssetKind::Texture:
        asset = Texture::Decode(sub.name, span);
        break;
      case ArchiveAssetKind::AudioClip:
        asset = AudioClip::Decode(sub.name, span);
        break;
      case ArchiveAssetKind::Template:
        asset = TemplateAsset::Parse(sub.name, *bytes);
        break;
      case ArchiveAssetKind::Manifest:
      case ArchiveAssetKind::Sprite:
        break;
    }
  }
  if (!asset) return nullptr;
  Assets::Add(asset);
  loaded_[position].subs[s] = asset;
  return asset;
}

std::shared_ptr<Asset> Archive::LoadAsset(std::string_view name) {
  if (!data_) {
    log::Error("archive {} is unloaded; cannot load {}", path_, name);
    return nullptr;
  }
  auto it = data_->byName.find(std::string(name));
  if (it == data_->byName.end()) return nullptr;
  return LoadMain(it->second);
}

std::vector<std::shared_ptr<Asset>> Archive::LoadAssetWithSubAssets(std::string_view name) {
  std::vector<std::shared_ptr<Asset>> all;
  if (!data_) {
    log::Error("archive {} is unloaded; cannot load {}", path_, name);
    return all;
  }
  auto it = data_->byName.find(std::string(name));
  if (it == data_->byName.end()) return all;
  auto main = LoadMain(it->second);
  if (!main) return all;
  const auto& subs = data_->index.assets[it->second].subAssets;
  all.reserve(subs.size() + 1);
  all.push_back(main);
  for (std::size_t s = 0; s < subs.size(); ++s)
    if (auto sub = LoadSub(it->second, s, main)) all.push_back(std::move(sub));
  return all;
}

void Archive::Unload(bool unloadAllLoadedObjects) {
  if (unloadAllLoadedObjects) {
    for (auto& loaded : loaded_) {
      if (auto main = loaded.main.lock()) Assets::Unload(*main);
      for (auto& weak : loaded.subs)
        if (auto sub = weak.lock()) Assets::Unload(*sub);
    }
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

// --- AssetBundleManifest -----------------------------------------------------------------------------------

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Parse(std::string name, std::string_view text) {
  std::string error;
  auto data = ParseBundleManifest(text, error);
  if (!data) {
    log::Error("manifest {} unreadable: {}", name, error);
    return nullptr;
  }
  return std::shared_ptr<AssetBundleManifest>(new AssetBundleManifest(std::move(name), std::move(*data)));
}

AssetBundleManifest::AssetBundleManifest(std::string name, BundleManifestData data)
    : Asset(std::move(name)), data_(std::move(data)) {}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  for (const auto& bundle : data_.bundles)
    names.push_back(bundle.name);
  return names;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
  for (const auto& entry : data_.bundles)
    if (entry.name == bundle) return entry.dependencies;
  return {};
}

}  // namespace engine
