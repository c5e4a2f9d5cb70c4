#include "assets/packer.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "assets/template_refs.h"
#include "engine/audio_clip.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace assets {

namespace fs = std::filesystem;
using engine::ArchiveAssetKind;
using nlohmann::json;

namespace {

// Every entry gets this time (1980-01-01 00:00, the first the ZIP format can say) and these
// attributes, so that where and when a file was packed never shows in the archive's bytes.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint32_t kUnixFileMode = 0100644u << 16;

bool EndsWith(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  std::string lower(text.substr(text.size() - suffix.size()));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == suffix;
}

ArchiveAssetKind KindOfFile(std::string_view fileName) {
  auto endsWithAny = [&](const auto& suffixes) {
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](std::string_view s) { return EndsWith(fileName, s); });
  };
  if (endsWithAny(engine::kTextureFileSuffixes)) return ArchiveAssetKind::Texture;
  if (endsWithAny(engine::kAudioFileSuffixes)) return ArchiveAssetKind::AudioClip;
  if (EndsWith(fileName, engine::kTemplateFileSuffix)) return ArchiveAssetKind::Template;
  return ArchiveAssetKind::Text;
}

// Compressed images and clips gain nothing from deflate.
bool Compressible(ArchiveAssetKind kind, std::string_view bytes) {
  if (kind == ArchiveAssetKind::Texture) return false;
  return !bytes.starts_with("OggS");
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Names that become one line of the record bundle or the version list, or one path segment.
bool ValidWord(std::string_view word) {
  return !word.empty() && word.size() <= engine::ArchiveLimits::kMaxNameBytes && !HasControl(word) &&
         word.find_first_of(" #/\\") == std::string_view::npos && word != "." && word != "..";
}

// A bundle file name: relative, "/"-separated, no empty, "." or ".." segment, and nothing a record line
// or a version list line would split.
bool ValidBundleName(std::string_view name) {
  if (name.empty() || name.size() > engine::ArchiveLimits::kMaxNameBytes) return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = name.find('/', start);
    std::string_view segment =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (!ValidWord(segment)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// A content-relative path from the description, resolved inside the content root (links included).
std::optional<fs::path> ResolveContent(const fs::path& root, std::string_view relative, std::string& error) {
  fs::path rel(relative);
  if (relative.empty() || rel.is_absolute() || rel.has_root_name()) {
    error = fmt::format("path '{}' must be relative to the content folder", relative);
    return std::nullopt;
  }
  for (const auto& part : rel)
    if (part == "..") {
      error = fmt::format("path '{}' leaves the content folder", relative);
      return std::nullopt;
    }
  std::error_code ec;
  fs::path base = fs::weakly_canonical(root, ec);
  fs::path full = fs::weakly_canonical(root / rel, ec);
  if (ec) {
    error = fmt::format("path '{}' cannot be resolved", relative);
    return std::nullopt;
  }
  auto [baseEnd, fullIt] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  if (baseEnd != base.end()) {
    error = fmt::format("path '{}' leaves the content folder", relative);
    return std::nullopt;
  }
  return full;
}

bool InsideFolder(const fs::path& folder, const fs::path& file) {
  auto [folderEnd, fileIt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return folderEnd == folder.end();
}

std::optional<std::string> ReadWholeFile(const fs::path& path, std::string& error) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec || size > engine::ArchiveLimits::kMaxEntryBytes) {
    error =
        ec ? fmt::format("cannot read '{}'", path.string()) : fmt::format("'{}' is too large", path.string());
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    error = fmt::format("cannot read '{}'", path.string());
    return std::nullopt;
  }
  return bytes;
}

// Writes through a temporary file and a rename, so a reader never sees half a file.
bool WriteAtomically(const fs::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  fs::path temp = path;
  temp += ".packing";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      error = fmt::format("cannot write '{}'", temp.string());
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    error = fmt::format("cannot write '{}': {}", path.string(), ec.message());
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// --- description -----------------------------------------------------------------------------------------

bool ReadStringList(const json& object, const char* key, std::vector<std::string>& out, std::string& error,
                    std::string_view where) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_array()) {
    error = fmt::format("{}: \"{}\" must be a list of texts", where, key);
    return false;
  }
  for (const auto& item : *it) {
    if (!item.is_string()) {
      error = fmt::format("{}: \"{}\" must be a list of texts", where, key);
      return false;
    }
    out.push_back(item.get<std::string>());
  }
  return true;
}

// --- one archive's assets, gathered from the content folder -----------------------------------------------

struct SourceAsset {
  std::string name;
  ArchiveAssetKind kind;
  fs::path file;
  std::string relative;  // path below the folder it was found in ("/"-separated); the file name for files
  std::string bytes;
  std::vector<ArchiveBuilder::SubAsset> subs;
  std::vector<std::string> references;       // asset names a template refers to
  std::shared_ptr<engine::Texture> texture;  // decoded image, for the sprites its sidecar cuts
};

struct SourceArchive {
  const PackArchive* description;
  std::vector<SourceAsset> assets;  // sorted by name
  std::set<std::string> direct;     // direct dependencies
  std::vector<std::string> full;    // full dependency list, sorted
};

class Packer {
 public:
  Packer(const PackDescription& description, const PackOptions& options)
      : description_(description), options_(options) {}

  PackResult Run() {
    PackResult result;
    if (!CheckDescription() || !Gather() || !ResolveReferences() || !CloseDependencies() || !Emit(result)) {
      result.ok = false;
      result.error = error_;
      result.archives.clear();
      return result;
    }
    result.ok = true;
    return result;
  }

 private:
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool CheckDescription() {
    if (!ValidWord(options_.platform))
      return Fail(fmt::format("platform word '{}' is not valid", options_.platform));
    reserved_ = {options_.platform, options_.platform + std::string(engine::kManifestCompanionSuffix),
                 std::string(engine::kVersionsFile), std::string(engine::kRecordBundle)};
    for (const auto& archive : description_.archives) {
      if (!ValidBundleName(archive.name))
        return Fail(fmt::format("archive name '{}' is not a valid bundle file name", archive.name));
      if (reserved_.contains(archive.name))
        return Fail(
            fmt::format("archive name '{}' is reserved for the bundle root's own files", archive.name));
      if (!byName_.emplace(archive.name, &archive).second)
        return Fail(fmt::format("archive '{}' is described twice", archive.name));
    }
    for (const auto& archive : description_.archives)
      for (const auto& dep : archive.dependencies)
        if (!byName_.contains(dep))
          return Fail(fmt::format("archive '{}' depends on '{}', which is not described", archive.name, dep));
    for (const auto& [scene, table] : description_.scenes) {
      if (!ValidWord(scene)) return Fail(fmt::format("scene name '{}' is not valid", scene));
      for (const auto& [logical, file] : table) {
        if (!ValidWord(logical))
          return Fail(fmt::format("scene '{}': logical name '{}' is not valid", scene, logical));
        if (!byName_.contains(file))
          return Fail(
              fmt::format("scene '{}': '{}' names '{}', which is not described", scene, logical, file));
      }
    }
    std::set<std::string> listed;
    for (const auto& script : description_.scriptBundles) {
      auto scene = description_.scenes.find(std::string(engine::kScriptScene));
      if (scene == description_.scenes.end() || !scene->second.contains(script.logicalName))
        return Fail(
            fmt::format("script bundle '{}' is not a logical name of scene LuaScript", script.logicalName));
      if (script.bare && script.logicalName != engine::kScriptScene)
        return Fail(
            fmt::format("script bundle '{}': only LuaScript may list bare names", script.logicalName));
      if (!listed.insert(script.logicalName).second)
        return Fail(fmt::format("script bundle '{}' is listed twice", script.logicalName));
    }
    return true;
  }

  bool Gather() {
    std::error_code ec;
    contentRoot_ = fs::weakly_canonical(options_.contentRoot, ec);
    if (ec || !fs::is_directory(contentRoot_))
      return Fail(fmt::format("content folder '{}' does not exist", options_.contentRoot.string()));
    fs::path out = fs::weakly_canonical(options_.outputRoot, ec);
    if (!ec && InsideFolder(contentRoot_, out))
      return Fail("the output folder must not lie inside the content folder");
    if (!options_.descriptionFile.empty())
      descriptionFile_ = fs::weakly_canonical(options_.descriptionFile, ec);

    for (const auto& archive : description_.archives) {
      SourceArchive source{&archive, {}, {}, {}};
      std::set<fs::path> subFiles;  // files that are sub-assets here, so not assets of their own
      std::vector<std::pair<fs::path, std::string>> found;  // file, relative path
      for (const auto& folder : archive.folders) {
        auto dir = ResolveContent(contentRoot_, folder, error_);
        if (!dir) return false;
        if (!fs::is_directory(*dir, ec))
          return Fail(fmt::format("archive '{}': folder '{}' does not exist", archive.name, folder));
        std::vector<fs::path> files;
        for (auto it = fs::recursive_directory_iterator(*dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
          std::string leaf = it->path().filename().string();
          if (leaf.starts_with(".")) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
          }
          if (it->is_regular_file()) files.push_back(it->path());
        }
        if (ec) return Fail(fmt::format("archive '{}': cannot list '{}'", archive.name, folder));
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
          auto real = fs::weakly_canonical(file, ec);
          if (ec || !InsideFolder(contentRoot_, real))
            return Fail(fmt::format("'{}' leads outside the content folder", file.string()));
          if (real == descriptionFile_) continue;
          found.emplace_back(real, fs::relative(file, *dir).generic_string());
        }
      }
      for (const auto& file : archive.files) {
        auto path = ResolveContent(contentRoot_, file, error_);
        if (!path) return false;
        if (!fs::is_regular_file(*path, ec))
          return Fail(fmt::format("archive '{}': file '{}' does not exist", archive.name, file));
        found.emplace_back(*path, path->filename().string());
      }
      // Sidecars first, so that the files they pull in are not also taken as assets of their own.
      std::map<fs::path, fs::path> sidecarOf;
      for (const auto& [file, relative] : found) {
        std::string leaf = file.filename().string();
        if (EndsWith(leaf, engine::kSubAssetFileSuffix)) {
          fs::path owner =
              file.parent_path() / leaf.substr(0, leaf.size() - engine::kSubAssetFileSuffix.size());
          sidecarOf[owner] = file;
        }
      }
      for (const auto& [file, relative] : found) {
        if (EndsWith(file.filename().string(), engine::kSubAssetFileSuffix)) continue;
        if (subFiles.contains(file)) continue;
        SourceAsset asset;
        asset.name = file.filename().string();
        asset.kind = KindOfFile(asset.name);
        asset.file = file;
        asset.relative = relative;
        if (!Load(archive, asset)) return false;
        if (auto sidecar = sidecarOf.find(file); sidecar != sidecarOf.end())
          if (!LoadSubAssets(archive, asset, sidecar->second, subFiles)) return false;
        asset.texture.reset();
        source.assets.push_back(std::move(asset));
      }
      // A file another asset took as a sub-asset after it was itself gathered is dropped again.
      std::erase_if(source.assets, [&](const SourceAsset& a) { return subFiles.contains(a.file); });
      std::sort(source.assets.begin(), source.assets.end(),
                [](const auto& a, const auto& b) { return a.name < b.name; });
      for (std::size_t i = 1; i < source.assets.size(); ++i)
        if (source.assets[i].name == source.assets[i - 1].name)
          return Fail(fmt::format("archive '{}': two assets are named '{}' ({} and {})", archive.name,
                                  source.assets[i].name, source.assets[i - 1].file.string(),
                                  source.assets[i].file.string()));
      for (const auto& dep : archive.dependencies)
        source.direct.insert(dep);
      archives_.push_back(std::move(source));
    }
    return true;
  }

  // Reads an asset and checks that the engine will be able to decode it.
  bool Load(const PackArchive& archive, SourceAsset& asset) {
    auto bytes = ReadWholeFile(asset.file, error_);
    if (!bytes) return false;
    asset.bytes = std::move(*bytes);
    std::string problem;
    switch (asset.kind) {
      case ArchiveAssetKind::Texture:
        asset.texture = engine::Texture::Decode(asset.name, AsBytes(asset.bytes));
        if (!asset.texture) problem = "is not a PNG or JPEG image";
        break;
      case ArchiveAssetKind::AudioClip:
        if (!engine::AudioClip::Decode(asset.name, AsBytes(asset.bytes)))
          problem = "is not a WAV or Ogg clip";
        break;
      case ArchiveAssetKind::Template: {
        json tree = json::parse(asset.bytes, nullptr, false);
        if (tree.is_discarded() || !tree.is_object()) {
          problem = "is not a JSON object";
          break;
        }
        auto references = CollectTemplateReferences(tree, problem);
        if (references)
          asset.references = std::move(*references);
        else
          problem = "uses an " + problem;
        break;
      }
      default:
        break;
    }
    if (!problem.empty())
      return Fail(fmt::format("archive '{}': '{}' {}", archive.name, asset.file.string(), problem));
    return true;
  }

  bool LoadSubAssets(const PackArchive& archive, SourceAsset& asset, const fs::path& sidecar,
                     std::set<fs::path>& subFiles) {
    auto text = ReadWholeFile(sidecar, error_);
    if (!text) return false;
    json list = json::parse(*text, nullptr, false);
    auto bad = [&](std::string_view why) {
      return Fail(fmt::format("archive '{}': '{}' {}", archive.name, sidecar.string(), why));
    };
    if (list.is_discarded() || !list.is_array()) return bad("must be a JSON list of sub-assets");
    std::set<std::string> names;
    for (const auto& item : list) {
      if (!item.is_object() || !item.contains("name") || !item["name"].is_string())
        return bad("has a sub-asset without a name");
      ArchiveBuilder::SubAsset sub;
      sub.record.name = item["name"].get<std::string>();
      if (!ValidWord(sub.record.name))
        return bad(fmt::format("names a sub-asset '{}', which is not valid", sub.record.name));
      if (!names.insert(sub.record.name).second)
        return bad(fmt::format("names sub-asset '{}' twice", sub.record.name));
      if (item.contains("rect")) {
        if (asset.kind != ArchiveAssetKind::Texture)
          return bad("cuts sprites from an asset that is no image");
        const auto& rect = item["rect"];
        if (!rect.is_array() || rect.size() != 4 ||
            !std::all_of(rect.begin(), rect.end(), [](const json& v) { return v.is_number(); }))
          return bad(fmt::format("sprite '{}' needs \"rect\": [x, y, width, height]", sub.record.name));
        sub.record.kind = ArchiveAssetKind::Sprite;
        for (int i = 0; i < 4; ++i)
          sub.record.rect[i] = rect[i].get<float>();
        const auto& r = sub.record.rect;
        if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || r[0] + r[2] > asset.texture->Width() ||
            r[1] + r[3] > asset.texture->Height())
          return bad(fmt::format("sprite '{}' does not lie inside the image", sub.record.name));
        if (item.contains("pivot")) {
          const auto& pivot = item["pivot"];
          if (!pivot.is_array() || pivot.size() != 2 || !pivot[0].is_number() || !pivot[1].is_number())
            return bad(fmt::format("sprite '{}' has an invalid pivot", sub.record.name));
          sub.record.pivot = {pivot[0].get<float>(), pivot[1].get<float>()};
        }
      } else if (item.contains("file") && item["file"].is_string()) {
        std::string relative =
            (fs::relative(sidecar.parent_path(), contentRoot_) / item["file"].get<std::string>())
                .lexically_normal()
                .generic_string();
        auto path = ResolveContent(contentRoot_, relative, error_);
        if (!path) return false;
        if (!fs::is_regular_file(*path))
          return bad(fmt::format("names file '{}', which does not exist", relative));
        SourceAsset part;
        part.name = sub.record.name;
        part.kind = KindOfFile(path->filename().string());
        part.file = *path;
        if (!Load(archive, part)) return false;
        if (part.kind == ArchiveAssetKind::Template)
          asset.references.insert(asset.references.end(), part.references.begin(), part.references.end());
        sub.record.kind = part.kind;
        sub.bytes = std::move(part.bytes);
        subFiles.insert(*path);
      } else {
        return bad(fmt::format("sub-asset '{}' needs a \"rect\" or a \"file\"", sub.record.name));
      }
      asset.subs.push_back(std::move(sub));
    }
    return true;
  }

  // Every asset name a template refers to must be in its own archive or in exactly one other, which then
  // becomes a dependency.
  bool ResolveReferences() {
    std::map<std::string, std::vector<std::string>> holders;  // asset name -> archives holding it
    for (const auto& archive : archives_)
      for (const auto& asset : archive.assets)
        holders[asset.name].push_back(archive.description->name);
    for (auto& archive : archives_) {
      std::set<std::string> own;
      for (const auto& asset : archive.assets)
        own.insert(asset.name);
      for (const auto& asset : archive.assets) {
        for (const auto& ref : asset.references) {
          if (own.contains(ref)) continue;
          auto it = holders.find(ref);
          if (it == holders.end())
            return Fail(
                fmt::format("archive '{}': template '{}' refers to asset '{}', which no archive holds",
                            archive.description->name, asset.name, ref));
          if (it->second.size() > 1)
            return Fail(fmt::format(
                "archive '{}': template '{}' refers to asset '{}', which several archives hold ({})",
                archive.description->name, asset.name, ref, fmt::join(it->second, ", ")));
          archive.direct.insert(it->second.front());
        }
      }
    }
    return true;
  }

  // The full dependency list of every archive, refusing cycles.
  bool CloseDependencies() {
    std::map<std::string, SourceArchive*> index;
    for (auto& archive : archives_)
      index[archive.description->name] = &archive;
    enum class Mark { None, Visiting, Done };
    std::map<std::string, Mark> marks;
    std::map<std::string, std::set<std::string>> closure;
    std::vector<std::string> path;
    std::function<bool(const std::string&)> visit = [&](const std::string& name) -> bool {
      Mark& mark = marks[name];
      if (mark == Mark::Done) return true;
      if (mark == Mark::Visiting) {
        auto start = std::find(path.begin(), path.end(), name);
        std::vector<std::string> cycle(start, path.end());
        cycle.push_back(name);
        return Fail(fmt::format("dependency cycle: {}", fmt::join(cycle, " -> ")));
      }
      mark = Mark::Visiting;
      path.push_back(name);
      std::set<std::string> all;
      for (const auto& dep : index[name]->direct) {
        if (!visit(dep)) return false;
        all.insert(dep);
        all.insert(closure[dep].begin(), closure[dep].end());
      }
      path.pop_back();
      closure[name] = std::move(all);
      marks[name] = Mark::Done;
      return true;
    };
    for (auto& archive : archives_) {
      if (!visit(archive.description->name)) return false;
      const auto& all = closure[archive.description->name];
      archive.full.assign(all.begin(), all.end());
    }
    return true;
  }

  bool Emit(PackResult& result) {
    struct Output {
      std::string name;
      std::vector<std::uint8_t> bytes;
    };
    std::vector<Output> outputs;
    engine::BundleManifestData manifest;

    for (const auto& archive : archives_) {
      ArchiveBuilder builder;
      for (const auto& asset : archive.assets)
        if (!builder.Add(asset.name, asset.kind, asset.bytes, asset.subs, error_)) return false;
      auto bytes = builder.Build(error_);
      if (!bytes) return false;
      outputs.push_back({archive.description->name, std::move(*bytes)});
      manifest.bundles.push_back({archive.description->name, archive.full});
    }

    auto record = BuildRecordBundle();
    if (!record) return false;
    outputs.push_back({std::string(engine::kRecordBundle), std::move(*record)});
    manifest.bundles.push_back({std::string(engine::kRecordBundle), {}});
    std::sort(manifest.bundles.begin(), manifest.bundles.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::sort(outputs.begin(), outputs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

    std::string versions;
    for (const auto& output : outputs) {
      std::string sha = Sha256Hex(output.bytes);
      versions += output.name + "#" + sha + "\n";
      PackedArchive packed{output.name, sha, {}};
      for (const auto& bundle : manifest.bundles)
        if (bundle.name == output.name) packed.dependencies = bundle.dependencies;
      result.archives.push_back(std::move(packed));
    }

    ArchiveBuilder manifestBuilder;
    if (!manifestBuilder.Add(std::string(engine::kManifestAsset), ArchiveAssetKind::Manifest,
                             engine::WriteBundleManifest(manifest), {}, error_))
      return false;
    auto manifestBytes = manifestBuilder.Build(error_);
    if (!manifestBytes) return false;
    std::string companion = ManifestCompanion(manifest, Sha256Hex(*manifestBytes));

    for (const auto& output : outputs)
      if (!WriteAtomically(options_.outputRoot / fs::path(output.name), output.bytes, error_)) return false;
    return WriteAtomically(options_.outputRoot / options_.platform, *manifestBytes, error_) &&
           WriteAtomically(
               options_.outputRoot / (options_.platform + std::string(engine::kManifestCompanionSuffix)),
               AsBytes(companion), error_) &&
           WriteAtomically(options_.outputRoot / std::string(engine::kVersionsFile), AsBytes(versions),
                           error_);
  }

  std::optional<std::vector<std::uint8_t>> BuildRecordBundle() {
    std::string list;
    std::set<std::string> entries;
    for (const auto& script : description_.scriptBundles) {
      const std::string& file =
          description_.scenes.at(std::string(engine::kScriptScene)).at(script.logicalName);
      const SourceArchive* archive = nullptr;
      for (const auto& candidate : archives_)
        if (candidate.description->name == file) archive = &candidate;
      std::vector<const SourceAsset*> texts;
      for (const auto& asset : archive->assets)
        if (asset.kind == ArchiveAssetKind::Text) texts.push_back(&asset);
      std::sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->relative < b->relative; });
      for (const auto* asset : texts) {
        if (script.bare && asset->relative.find('/') != std::string::npos) {
          Fail(fmt::format("script bundle LuaScript lists bare names, but '{}' lies in a sub-folder",
                           asset->relative));
          return std::nullopt;
        }
        std::string entry = script.bare ? asset->relative : script.logicalName + "/" + asset->relative;
        if (HasControl(entry)) {
          Fail(fmt::format("script entry '{}' is not valid", entry));
          return std::nullopt;
        }
        if (!entries.insert(entry).second) {
          Fail(fmt::format("script entry '{}' appears twice", entry));
          return std::nullopt;
        }
        list += entry + "\n";
      }
    }
    ArchiveBuilder builder;
    if (!builder.Add(std::string(engine::kScriptListAsset), ArchiveAssetKind::Text, list, {}, error_))
      return std::nullopt;
    for (const auto& [scene, table] : description_.scenes) {
      std::string text = std::to_string(table.size()) + "\n";
      for (const auto& [logical, file] : table)
        text += logical + " " + file + "\n";
      if (!builder.Add(scene + std::string(engine::kSceneRecordSuffix), ArchiveAssetKind::Text, text, {},
                       error_))
        return std::nullopt;
    }
    return builder.Build(error_);
  }

  // The text companion of the manifest archive: what it lists, in a form a person can read.
  static std::string ManifestCompanion(const engine::BundleManifestData& manifest, const std::string& hash) {
    std::string text =
        "ManifestFileVersion: 0\nHash: " + hash + "\nAssetBundleManifest:\n  AssetBundleInfos:\n";
    for (std::size_t i = 0; i < manifest.bundles.size(); ++i) {
      const auto& bundle = manifest.bundles[i];
      text += fmt::format("    Info_{}:\n      Name: {}\n", i, bundle.name);
      if (bundle.dependencies.empty()) {
        text += "      Dependencies: {}\n";
        continue;
      }
      text += "      Dependencies:\n";
      for (std::size_t d = 0; d < bundle.dependencies.size(); ++d)
        text += fmt::format("        Dependency_{}: {}\n", d, bundle.dependencies[d]);
    }
    return text;
  }

  const PackDescription& description_;
  const PackOptions& options_;
  std::string error_;
  std::set<std::string> reserved_;
  std::map<std::string, const PackArchive*> byName_;
  fs::path contentRoot_;
  fs::path descriptionFile_;
  std::vector<SourceArchive> archives_;
};

}  // namespace

std::optional<PackDescription> ParsePackDescription(std::string_view text, std::string& error) {
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    error = "pack description is not a JSON object";
    return std::nullopt;
  }
  PackDescription description;
  auto archives = root.find("archives");
  if (archives == root.end() || !archives->is_array()) {
    error = "pack description needs an \"archives\" list";
    return std::nullopt;
  }
  for (const auto& item : *archives) {
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) {
      error = "every archive needs a \"name\"";
      return std::nullopt;
    }
    PackArchive archive;
    archive.name = item["name"].get<std::string>();
    std::string where = "archive '" + archive.name + "'";
    if (!ReadStringList(item, "folders", archive.folders, error, where) ||
        !ReadStringList(item, "files", archive.files, error, where) ||
        !ReadStringList(item, "dependencies", archive.dependencies, error, where))
      return std::nullopt;
    if (item.contains("folder")) {
      if (!item["folder"].is_string()) {
        error = where + ": \"folder\" must be a text";
        return std::nullopt;
      }
      archive.folders.insert(archive.folders.begin(), item["folder"].get<std::string>());
    }
    description.archives.push_back(std::move(archive));
  }
  if (auto scenes = root.find("scenes"); scenes != root.end()) {
    if (!scenes->is_object()) {
      error = "\"scenes\" must map scene names to tables";
      return std::nullopt;
    }
    for (const auto& [scene, table] : scenes->items()) {
      if (!table.is_object()) {
        error = "scene '" + scene + "' must map logical names to archive names";
        return std::nullopt;
      }
      auto& out = description.scenes[scene];
      for (const auto& [logical, file] : table.items()) {
        if (!file.is_string()) {
          error = "scene '" + scene + "': '" + logical + "' must name an archive";
          return std::nullopt;
        }
        out[logical] = file.get<std::string>();
      }
    }
  }
  if (auto scripts = root.find("scripts"); scripts != root.end()) {
    if (!scripts->is_array()) {
      error = "\"scripts\" must be a list";
      return std::nullopt;
    }
    for (const auto& item : *scripts) {
      PackScriptBundle bundle;
      if (item.is_string()) {
        bundle.logicalName = item.get<std::string>();
      } else if (item.is_object() && item.contains("bundle") && item["bundle"].is_string()) {
        bundle.logicalName = item["bundle"].get<std::string>();
        bundle.bare = item.contains("bare") && item["bare"].is_boolean() && item["bare"].get<bool>();
      } else {
        error = "every \"scripts\" item names a logical bundle of scene LuaScript";
        return std::nullopt;
      }
      description.scriptBundles.push_back(std::move(bundle));
    }
  }
  return description;
}

std::optional<PackDescription> LoadPackDescription(const fs::path& file, std::string& error) {
  auto text = ReadWholeFile(file, error);
  if (!text) return std::nullopt;
  auto description = ParsePackDescription(*text, error);
  if (!description) error = file.string() + ": " + error;
  return description;
}

PackResult Pack(const PackDescription& description, const PackOptions& options) {
  return Packer(description, options).Run();
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i)
    hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

// --- ArchiveBuilder
// -----------------------------------------------------------------------------------------

bool ArchiveBuilder::Add(std::string name, ArchiveAssetKind kind, std::string bytes,
                         std::vector<SubAsset> subs, std::string& error) {
  if (name.empty() || name.size() > engine::ArchiveLimits::kMaxNameBytes || HasControl(name)) {
    error = fmt::format("asset name '{}' is not valid", name);
    return false;
  }
  if (items_.contains(name)) {
    error = fmt::format("asset name '{}' is taken", name);
    return false;
  }
  items_.emplace(std::move(name), Item{kind, std::move(bytes), std::move(subs)});
  return true;
}

std::optional<std::vector<std::uint8_t>> ArchiveBuilder::Build(std::string& error) const {
  // Entry names are made from positions, not from asset names, so no asset name can become an
  // awkward path for a ZIP tool that extracts the archive.
  engine::ArchiveIndex index;
  struct Entry {
    std::string name;
    const std::string* bytes;
    ArchiveAssetKind kind;
  };
  std::vector<Entry> entries;
  std::size_t position = 0;
  for (const auto& [name, item] : items_) {
    engine::ArchiveAssetRecord record{name, item.kind, engine::ArchiveEntryName(position), {}};
    entries.push_back({record.entry, &item.bytes, item.kind});
    for (std::size_t s = 0; s < item.subs.size(); ++s) {
      engine::ArchiveSubAsset sub = item.subs[s].record;
      if (sub.kind != ArchiveAssetKind::Sprite) {
        sub.entry = engine::ArchiveEntryName(position, s);
        entries.push_back({sub.entry, &item.subs[s].bytes, sub.kind});
      } else {
        sub.entry.clear();
      }
      record.subAssets.push_back(std::move(sub));
    }
    index.assets.push_back(std::move(record));
    ++position;
  }
  std::string indexText = engine::WriteArchiveIndex(index);

  zip_error_t zipError;
  zip_error_init(&zipError);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &zipError);
  if (!target) {
    error = fmt::format("cannot build an archive: {}", zip_error_strerror(&zipError));
    zip_error_fini(&zipError);
    return std::nullopt;
  }
  zip_source_keep(target);
  zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &zipError);
  if (!zip) {
    error = fmt::format("cannot build an archive: {}", zip_error_strerror(&zipError));
    zip_error_fini(&zipError);
    zip_source_free(target);
    return std::nullopt;
  }
  zip_error_fini(&zipError);

  auto fail = [&](std::string_view what) {
    error = fmt::format("cannot build an archive: {}: {}", what, zip_strerror(zip));
    zip_discard(zip);
    zip_source_free(target);
    return std::nullopt;
  };
  auto add = [&](const std::string& entry, const std::string& bytes, bool compress) -> bool {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    if (!source) return false;
    zip_int64_t at = zip_file_add(zip, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (at < 0) {
      zip_source_free(source);
      return false;
    }
    auto i = static_cast<zip_uint64_t>(at);
    return zip_set_file_compression(zip, i, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, compress ? 9 : 0) ==
               0 &&
           zip_file_set_dostime(zip, i, kDosTime, kDosDate, 0) == 0 &&
           zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, kUnixFileMode) == 0;
  };
  if (!add(std::string(engine::kArchiveIndexEntry), indexText, true)) return fail("index");
  for (const auto& entry : entries)
    if (!add(entry.name, *entry.bytes, Compressible(entry.kind, *entry.bytes))) return fail(entry.name);
  if (zip_close(zip) != 0) return fail("close");

  std::vector<std::uint8_t> bytes;
  if (zip_source_open(target) != 0) {
    error = "cannot read the built archive";
    zip_source_free(target);
    return std::nullopt;
  }
  std::uint8_t chunk[65536];
  for (;;) {
    zip_int64_t got = zip_source_read(target, chunk, sizeof chunk);
    if (got < 0) {
      error = "cannot read the built archive";
      zip_source_close(target);
      zip_source_free(target);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  zip_source_close(target);
  zip_source_free(target);
  return bytes;
}

}  // namespace assets
