/*
 * Builds a bundle root from a pack description and a content folder: the described archives, a
 * record bundle, a manifest archive with a text companion, a version list, a size list and, when a
 * key is given, a signature. Packer::Run takes the steps in a fixed order, and the later ones work
 * on what Gather left in archives_. A failing step puts its message in error_ and stops the run.
 * The output is collected in memory and handed to ReplaceBundleRoot as the last act, so a mistake
 * found earlier leaves the old root in place.
 */
#include "assets/packer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "assets/bundle_root_writer.h"
#include "assets/template_refs.h"
#include "engine/archive_names.h"
#include "engine/audio_clip.h"
#include "engine/file_io.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "hotupdate/archive_sizes.h"
#include "hotupdate/script_requests.h"
#include "hotupdate/version_signature.h"
#include "script/syntax_check.h"

namespace assets {

namespace fs = std::filesystem;
using engine::ArchiveAssetKind;
using nlohmann::json;

namespace {

// A sub-asset list is a list of small objects.
constexpr engine::JsonLimits kSubAssetListJsonLimits{.maxBytes = std::size_t{16} << 20, .maxDepth = 8};

// Only the text is lowered, so the suffix must be given in lower case: "HERO.PNG" ends with
// ".png", but no text ends with ".PNG". The length check keeps the subtraction below from wrapping
// around.
bool EndsWith(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  std::string lower(text.substr(text.size() - suffix.size()));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == suffix;
}

// The first matching group wins, and a name that matches none is Text, so an unknown file type is
// packed as it is and not refused.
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

// A content-relative path from the description, resolved inside the content root (links included). One
// ConfinedRoot serves the whole run, so the root and each folder are resolved once, not once per name.
std::optional<fs::path> ResolveContent(engine::ConfinedRoot& root, std::string_view relative,
                                       std::string& error) {
  fs::path rel(relative);
  // has_root_name catches a Windows path such as "C:art", which names a drive and yet does not
  // count as absolute.
  if (relative.empty() || rel.is_absolute() || rel.has_root_name()) {
    error = fmt::format("path '{}' must be relative to the content folder", relative);
    return std::nullopt;
  }
  std::string why;
  auto full = root.Resolve(relative, why);
  if (!full) error = fmt::format("path '{}' leaves the content folder", relative);
  return full;
}

// Asset files are read whole, at most as large as an archive entry may be.
std::optional<std::string> ReadAssetFile(const fs::path& path, std::string& error) {
  auto bytes = engine::ReadFileBounded(path, engine::ArchiveLimits::kMaxEntryBytes, error);
  // error goes in as the bare reason from ReadFileBounded and comes out with the path in front of
  // it.
  if (!bytes) error = fmt::format("'{}' {}", path.string(), error);
  return bytes;
}

std::vector<std::uint8_t> AsVector(std::string_view text) {
  return {text.begin(), text.end()};
}

// A view and not a copy, unlike AsVector: the text must outlive the span.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// --- one archive's assets, gathered from the content folder -----------------------------------------------

struct SourceAsset {
  // The file name, or the sub-asset's name while a part is being loaded. Templates refer to assets
  // by this name, and it must be unique within its archive.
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
  // Points into the caller's PackDescription, which must outlive the run.
  const PackArchive* description;
  std::vector<SourceAsset> assets;  // sorted by name
  // Starts with the dependencies the description names; ResolveReferences adds the archives that
  // templates need.
  std::set<std::string> direct;     // direct dependencies
  std::vector<std::string> full;    // full dependency list, sorted
};

// Serves one run: archives_, error_ and scriptErrors_ are filled along the way and not reset.
class Packer {
 public:
  Packer(const PackDescription& description, const PackOptions& options)
      : description_(description), options_(options) {}

  PackResult Run() {
    PackResult result;
    // The order matters. CheckDescription vouches for names that later steps look up without a
    // test, ResolveReferences completes the direct dependencies that CloseDependencies then
    // follows, and Emit needs the full lists. The chain stops at the first step that returns
    // false.
    if (!CheckDescription() || !Gather() || !CheckScripts() || !ResolveReferences() || !CloseDependencies() ||
        !Emit(result)) {
      result.ok = false;
      result.error = error_;
      result.scriptErrors = std::move(scriptErrors_);
      // Emit fills this list before its last steps, any of which can fail, so a failed result must
      // not keep it.
      result.archives.clear();
      return result;
    }
    result.ok = true;
    return result;
  }

 private:
  // Returns false so that a step can record its message and leave in one statement. Functions that
  // return an optional call it and then return nullopt themselves.
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool CheckDescription() { return CheckPackDescription(description_, options_.platform, error_); }

  // Whether the client will run `asset` as Lua: a text of a script bundle that the script cache files as
  // a script (not as configuration or protocol), or any text named *.lua or *.lua.txt.
  bool IsLuaText(const SourceArchive& archive, const SourceAsset& asset) const {
    if (asset.kind != ArchiveAssetKind::Text) return false;
    if (EndsWith(asset.name, ".lua") || EndsWith(asset.name, ".lua.txt")) return true;
    const auto scene = description_.scenes.find(std::string(engine::kScriptScene));
    if (scene == description_.scenes.end()) return false;
    for (const auto& script : description_.scriptBundles) {
      auto file = scene->second.find(script.logicalName);
      // Several logical names may stand for the same archive, and the entry name depends on which
      // one is used, so the loop goes on through the rest of the script bundles.
      if (file == scene->second.end() || file->second != archive.description->name) continue;
      // Must be formed just as in BuildRecordBundle, or the check would judge another name than
      // the list carries. With logical name "Game" and relative path "ui/main" the entry is
      // "Game/ui/main"; a bare bundle gives the relative path alone.
      const std::string entry = script.bare ? asset.relative : script.logicalName + "/" + asset.relative;
      if (hotupdate::ParseScriptListEntry(entry).kind == hotupdate::ScriptListEntry::Kind::LuaScript)
        return true;
    }
    return false;
  }

  // Compiles every Lua text as the client will load it; a syntax error anywhere refuses the pack, with
  // one "FILE:LINE: message" line per broken text (FILE relative to the content folder).
  bool CheckScripts() {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(options_.contentRoot, ec);
    for (const auto& archive : archives_) {
      for (const auto& asset : archive.assets) {
        if (!IsLuaText(archive, asset)) continue;
        fs::path shown = asset.file.lexically_relative(root);
        // A file outside the root gives a relative path that is empty or starts with "..", and its
        // full path is shown instead. The emptiness test must come first, since an empty path has
        // no first element to read.
        if (shown.empty() || *shown.begin() == "..") shown = asset.file;
        if (auto error = script::SyntaxError(asset.bytes, shown.generic_string()))
          scriptErrors_.push_back(std::move(*error));
      }
    }
    // The loops go through all archives before this test, so one run reports each broken text and
    // not just the first. The lines travel in scriptErrors_, while error_ holds only their number.
    if (scriptErrors_.empty()) return true;
    return Fail(fmt::format("{} Lua {} not compile; nothing was written", scriptErrors_.size(),
                            scriptErrors_.size() == 1 ? "text does" : "texts do"));
  }

  bool Gather() {
    std::error_code ec;
    contentRoot_ = fs::weakly_canonical(options_.contentRoot, ec);
    if (ec || !fs::is_directory(contentRoot_))
      return Fail(fmt::format("content folder '{}' does not exist", options_.contentRoot.string()));
    fs::path out = fs::weakly_canonical(options_.outputRoot, ec);
    // An output folder inside the content could be picked up as content by the next run.
    if (!ec && engine::PathIsInside(contentRoot_, out))
      return Fail("the output folder must not lie inside the content folder");
    if (!CheckBundleRootTarget(options_.outputRoot, error_)) return false;
    // Without the option descriptionFile_ stays empty and matches no file found below.
    if (!options_.descriptionFile.empty())
      descriptionFile_ = fs::weakly_canonical(options_.descriptionFile, ec);
    content_.emplace(contentRoot_);

    for (const auto& archive : description_.archives) {
      SourceArchive source{&archive, {}, {}, {}};
      std::set<fs::path> subFiles;  // files that are sub-assets here, so not assets of their own
      std::vector<std::pair<fs::path, std::string>> found;  // file, relative path
      for (const auto& folder : archive.folders) {
        auto dir = ResolveContent(*content_, folder, error_);
        if (!dir) return false;
        if (!fs::is_directory(*dir, ec))
          return Fail(fmt::format("archive '{}': folder '{}' does not exist", archive.name, folder));
        std::vector<std::pair<fs::path, bool>> files;  // and whether it is a link
        // increment(ec) reports a listing error through ec, where ++ would throw. The error also
        // ends the loop, so the test after it must stay, or a half-read folder would pass as
        // complete.
        for (auto it = fs::recursive_directory_iterator(*dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
          std::string leaf = it->path().filename().string();
          // Names that start with a dot are left out, and a folder of that kind is not entered.
          if (leaf.starts_with(".")) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
          }
          if (it->is_regular_file()) files.push_back({it->path(), it->is_symlink()});
        }
        if (ec) return Fail(fmt::format("archive '{}': cannot list '{}'", archive.name, folder));
        // The order of a directory listing is unspecified; sorting makes the result, and the first
        // mistake reported, the same on every run.
        std::sort(files.begin(), files.end());
        for (const auto& [file, link] : files) {
          // The folder is resolved and the listing does not enter linked folders, so only a file that is
          // itself a link can lead elsewhere (the listing's entry tells without a call).
          fs::path real = file;
          if (link) {
            real = fs::weakly_canonical(file, ec);
            if (ec || !engine::PathIsInside(contentRoot_, real))
              return Fail(fmt::format("'{}' leads outside the content folder", file.string()));
          }
          // The description may itself lie in a content folder and must not be packed as an asset.
          if (real == descriptionFile_) continue;
          // Stored as a resolved path, because sidecarOf and subFiles compare paths and must
          // recognise a file however it was reached.
          found.emplace_back(real, file.lexically_relative(*dir).generic_string());
        }
      }
      for (const auto& file : archive.files) {
        auto path = ResolveContent(*content_, file, error_);
        if (!path) return false;
        if (!fs::is_regular_file(*path, ec))
          return Fail(fmt::format("archive '{}': file '{}' does not exist", archive.name, file));
        // A file named singly has no folder to be relative to, so "a/b/main.lua" is filed as plain
        // "main.lua".
        found.emplace_back(*path, path->filename().string());
      }
      // Sidecars first, so that the files they pull in are not also taken as assets of their own.
      std::map<fs::path, fs::path> sidecarOf;
      for (const auto& [file, relative] : found) {
        std::string leaf = file.filename().string();
        if (EndsWith(leaf, engine::kSubAssetFileSuffix)) {
          // The owner's full file name comes before the suffix: were the suffix ".x", "hero.png.x"
          // would belong to "hero.png" in the same folder. A sidecar whose owner is not among the
          // files found is not read.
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
        // The decoded image serves only the sprite checks in LoadSubAssets. Letting it go here
        // keeps just the encoded bytes of each asset in memory.
        asset.texture.reset();
        source.assets.push_back(std::move(asset));
      }
      // A file another asset took as a sub-asset after it was itself gathered is dropped again.
      std::erase_if(source.assets, [&](const SourceAsset& a) { return subFiles.contains(a.file); });
      // Sorting puts equal names side by side for the check below and gives Emit a fixed order. A
      // file reached through two folders of the archive shows up there as a duplicate too.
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
    auto bytes = ReadAssetFile(asset.file, error_);
    if (!bytes) return false;
    asset.bytes = std::move(*bytes);
    std::string problem;
    switch (asset.kind) {
      case ArchiveAssetKind::Texture:
        asset.texture = engine::Texture::Decode(asset.name, AsBytes(asset.bytes));
        if (!asset.texture) problem = "is not a PNG or JPEG image";
        break;
      case ArchiveAssetKind::AudioClip:
        // The clip is decoded only to prove that it can be; the archive gets the original bytes.
        if (!engine::AudioClip::Decode(asset.name, AsBytes(asset.bytes)))
          problem = "is not a WAV or Ogg clip";
        break;
      case ArchiveAssetKind::Template: {
        auto tree = engine::ParseJson(asset.bytes, engine::kSceneJsonLimits, problem);
        if (!tree || !tree->is_object()) {
          // Text that is no JSON and JSON that is no object share one message. Any other parse
          // failure, such as a limit exceeded, keeps its own reason.
          problem = tree || problem == engine::kNotJson ? "is not a JSON object" : "is refused: " + problem;
          break;
        }
        auto references = CollectTemplateReferences(*tree, problem);
        if (references)
          asset.references = std::move(*references);
        else
          problem = "uses an " + problem;
        break;
      }
      default:
        break;
    }
    // An empty problem is the only sign of success, so each case above must leave it empty when
    // the asset is good.
    if (!problem.empty())
      return Fail(fmt::format("archive '{}': '{}' {}", archive.name, asset.file.string(), problem));
    return true;
  }

  // Reads the owner's sidecar, a JSON list, and appends one sub-asset per item. An item with
  // "rect" is a sprite cut from the owner and has no bytes of its own; one with "file" brings the
  // content of another file. If both are present, "rect" decides. Files taken this way go into
  // subFiles, which tells Gather not to keep them as assets.
  bool LoadSubAssets(const PackArchive& archive, SourceAsset& asset, const fs::path& sidecar,
                     std::set<fs::path>& subFiles) {
    auto text = ReadAssetFile(sidecar, error_);
    if (!text) return false;
    std::string problem;
    auto parsed = engine::ParseJson(*text, kSubAssetListJsonLimits, problem);
    auto bad = [&](std::string_view why) {
      return Fail(fmt::format("archive '{}': '{}' {}", archive.name, sidecar.string(), why));
    };
    if (!parsed && problem != engine::kNotJson) return bad("is refused: " + problem);
    if (!parsed || !parsed->is_array()) return bad("must be a JSON list of sub-assets");
    const json& list = *parsed;
    std::set<std::string> names;
    for (const auto& item : list) {
      if (!item.is_object() || !item.contains("name") || !item["name"].is_string())
        return bad("has a sub-asset without a name");
      ArchiveBuilder::SubAsset sub;
      sub.record.name = item["name"].get<std::string>();
      if (!IsValidPackWord(sub.record.name))
        return bad(fmt::format("names a sub-asset '{}', which is not valid", sub.record.name));
      // Names need to be unique only within this sidecar; another asset may use the same one.
      if (!names.insert(sub.record.name).second)
        return bad(fmt::format("names sub-asset '{}' twice", sub.record.name));
      if (item.contains("rect")) {
        // Besides refusing nonsense, this guarantees that asset.texture is set for the bounds
        // check below, since Load fails for a texture that does not decode.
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
        // Touching the edge is allowed: in an image 64 wide, x 48 with width 16 ends at 64 and
        // passes, while x 49 ends at 65 and is refused.
        if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || r[0] + r[2] > asset.texture->Width() ||
            r[1] + r[3] > asset.texture->Height())
          return bad(fmt::format("sprite '{}' does not lie inside the image", sub.record.name));
        // The pivot is optional; without one the record keeps its default.
        if (item.contains("pivot")) {
          const auto& pivot = item["pivot"];
          if (!pivot.is_array() || pivot.size() != 2 || !pivot[0].is_number() || !pivot[1].is_number())
            return bad(fmt::format("sprite '{}' has an invalid pivot", sub.record.name));
          sub.record.pivot = {pivot[0].get<float>(), pivot[1].get<float>()};
        }
      } else if (item.contains("file") && item["file"].is_string()) {
        std::string relative =
            (sidecar.parent_path().lexically_relative(contentRoot_) / item["file"].get<std::string>())
                .lexically_normal()
                .generic_string();
        auto path = ResolveContent(*content_, relative, error_);
        if (!path) return false;
        if (!fs::is_regular_file(*path))
          return bad(fmt::format("names file '{}', which does not exist", relative));
        SourceAsset part;
        part.name = sub.record.name;
        // The kind comes from the real file's name, because the sub-asset's own name need not have
        // an extension.
        part.kind = KindOfFile(path->filename().string());
        part.file = *path;
        if (!Load(archive, part)) return false;
        // ResolveReferences looks only at whole assets, so the references of a template packed as
        // a part are passed on to its owner.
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
          // The archive's own copy wins, even when other archives hold an asset of the same name.
          if (own.contains(ref)) continue;
          auto it = holders.find(ref);
          if (it == holders.end())
            return Fail(
                fmt::format("archive '{}': template '{}' refers to asset '{}', which no archive holds",
                            archive.description->name, asset.name, ref));
          // With several holders there is no rule for choosing one, so the pack is refused and the
          // message names them all.
          if (it->second.size() > 1)
            return Fail(fmt::format(
                "archive '{}': template '{}' refers to asset '{}', which several archives hold ({})",
                archive.description->name, asset.name, ref, fmt::join(it->second, ", ")));
          // direct is a set, so repeated references, or one the description already declares, add
          // the dependency once.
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
      // The reference survives the recursion, because inserting into a std::map does not move its
      // other elements.
      Mark& mark = marks[name];
      if (mark == Mark::Done) return true;
      if (mark == Mark::Visiting) {
        // path holds the chain being visited, so the cycle is its tail from the first occurrence
        // of name. With A, B, C on the path and C needing B, the message reads B -> C -> B.
        auto start = std::find(path.begin(), path.end(), name);
        std::vector<std::string> cycle(start, path.end());
        cycle.push_back(name);
        return Fail(fmt::format("dependency cycle: {}", fmt::join(cycle, " -> ")));
      }
      mark = Mark::Visiting;
      path.push_back(name);
      std::set<std::string> all;
      // index has an entry for each dependency because CheckPackDescription refuses undescribed
      // ones; for an unknown name operator[] would hand back a null pointer.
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
      // The set is already in name order, which gives the sorted list that full promises.
      archive.full.assign(all.begin(), all.end());
    }
    return true;
  }

  // Builds the output files in dependent stages: archives and record bundle, then the lists and
  // the manifest made from them, then the signature over those. The order of the pushes matters,
  // because the lists and the signature pick their files by what outputs holds at that moment.
  bool Emit(PackResult& result) {
    std::vector<BundleRootFile> outputs;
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
    // Sorted while outputs holds only the archives and the record bundle. The version list, the
    // size list and the result made in the loop below therefore cover exactly those and follow
    // name order.
    std::sort(outputs.begin(), outputs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

    std::string versions;
    std::vector<hotupdate::ArchiveSize> sizes;
    for (const auto& output : outputs) {
      std::string sha = Sha256Hex(output.bytes);
      versions += output.name + "#" + sha + "\n";
      sizes.push_back({output.name, output.bytes.size(), sha});
      PackedArchive packed{output.name, sha, {}};
      // Both lists are sorted by name: a lookup, not a scan (ten thousand archives would make it 10^8).
      auto bundle = std::lower_bound(manifest.bundles.begin(), manifest.bundles.end(), output.name,
                                     [](const auto& b, const std::string& name) { return b.name < name; });
      if (bundle != manifest.bundles.end() && bundle->name == output.name)
        packed.dependencies = bundle->dependencies;
      result.archives.push_back(std::move(packed));
    }

    ArchiveBuilder manifestBuilder;
    if (!manifestBuilder.Add(std::string(engine::kManifestAsset), ArchiveAssetKind::Manifest,
                             engine::WriteBundleManifest(manifest), {}, error_))
      return false;
    auto manifestBytes = manifestBuilder.Build(error_);
    if (!manifestBytes) return false;
    // The companion quotes the hash of the finished manifest archive, so it can only be written
    // after the build.
    std::string companion = ManifestCompanion(manifest, Sha256Hex(*manifestBytes));

    outputs.push_back({options_.platform, std::move(*manifestBytes)});
    outputs.push_back(
        {options_.platform + std::string(engine::kManifestCompanionSuffix), AsVector(companion)});
    // Beside the list, so a client can tell the player the size of an update before fetching it.
    const std::string sizesFile = hotupdate::WriteArchiveSizes(sizes);
    if (!options_.signKeyFile.empty()) {
      // A sequence given in the options wins; otherwise the one in the present output root is
      // continued.
      auto sequence = options_.signSequence ? options_.signSequence : NextSequence();
      if (!sequence) return false;
      hotupdate::VersionStatement statement{*sequence, {}};
      // The list first, then the platform files, which a client fetches before the list.
      statement.files.push_back({std::string(engine::kVersionsFile), Sha256Hex(AsVector(versions))});
      // The last two outputs are the manifest archive and its companion, pushed just above.
      // Another push between there and here would sign the wrong files.
      for (std::size_t k = outputs.size() - 2; k < outputs.size(); ++k)
        statement.files.push_back({outputs[k].name, Sha256Hex(outputs[k].bytes)});
      statement.files.push_back({std::string(hotupdate::kArchiveSizesFile), Sha256Hex(AsVector(sizesFile))});
      auto signature = hotupdate::SignVersionStatement(options_.signKeyFile, statement, error_);
      if (!signature) return false;
      outputs.push_back({std::string(hotupdate::kVersionSignatureFile), AsVector(*signature)});
    }
    // Pushed only now, so that the count from the end in the signing loop still finds the platform
    // files.
    outputs.push_back({std::string(hotupdate::kArchiveSizesFile), AsVector(sizesFile)});
    outputs.push_back({std::string(engine::kVersionsFile), AsVector(versions)});
    // The new files are handed over for writing only here, when they are all complete.
    return ReplaceBundleRoot(options_.outputRoot, outputs, error_);
  }

  // One above the sequence of the signature file the output root has now, or 1 without one.
  std::optional<std::uint64_t> NextSequence() {
    const std::filesystem::path previous = options_.outputRoot / hotupdate::kVersionSignatureFile;
    std::error_code ec;
    if (!std::filesystem::exists(previous, ec)) return 1;
    std::string problem;
    auto text = engine::ReadFileBounded(previous, hotupdate::kMaxVersionSignatureFileBytes, problem);
    auto statement = text ? hotupdate::ReadVersionStatement(*text, problem) : std::nullopt;
    // A signature file that exists but cannot be read is an error and not a reason to start again
    // at 1, since the new root could then carry a lower sequence than the one it replaces.
    if (!statement) {
      Fail(fmt::format("the previous {} gives no sequence to follow ({}); give one with --sign-sequence",
                       previous.string(), problem));
      return std::nullopt;
    }
    if (statement->sequence >= hotupdate::kMaxVersionSequence) {
      Fail(fmt::format("the previous {} has the highest sequence already", previous.string()));
      return std::nullopt;
    }
    return statement->sequence + 1;
  }

  // Builds the archive that holds the script list and one table per scene. It relies on
  // CheckPackDescription: each script bundle is a logical name of the script scene and its file is
  // a described archive, so the at() calls find their keys and archive below is not null.
  std::optional<std::vector<std::uint8_t>> BuildRecordBundle() {
    std::string list;
    // Shared by all script bundles, so an entry must be unique in the whole list and not just in
    // its own bundle.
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
      // The archive's assets are in file name order, but the list follows paths: "c/b.lua" comes
      // before "z/a.lua", though "a.lua" sorts first by name.
      std::sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->relative < b->relative; });
      for (const auto* asset : texts) {
        // A bare entry has no prefix, so "ui/main.lua" from a sub-folder would look just like
        // "main.lua" of a script bundle named "ui".
        if (script.bare && asset->relative.find('/') != std::string::npos) {
          Fail(fmt::format("script bundle LuaScript lists bare names, but '{}' lies in a sub-folder",
                           asset->relative));
          return std::nullopt;
        }
        std::string entry = script.bare ? asset->relative : script.logicalName + "/" + asset->relative;
        // The list has one entry per line, and a line break inside a name would split it in two.
        if (HasControlCharacter(entry)) {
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
      // A scene record starts with the number of its entries, followed by one line for each with
      // the logical name, a space and the file name. Two bundles give 2 on the first line and then
      // lines such as "ui ui/base.ab", in order of logical name.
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
      // An archive without dependencies gets {} on the same line, an empty mapping, instead of a
      // heading with nothing below it.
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
  // Held by reference like the description, so both must live until Run returns.
  const PackOptions& options_;
  std::string error_;
  std::vector<std::string> scriptErrors_;  // one "FILE:LINE: message" per Lua text that does not compile
  fs::path contentRoot_;
  // Optional because it can only be made once Gather has resolved contentRoot_. ResolveContent
  // must not be called before that.
  std::optional<engine::ConfinedRoot> content_;  // contentRoot_, for the names of the description
  fs::path descriptionFile_;
  std::vector<SourceArchive> archives_;
};

}  // namespace

// A new Packer for each call, so nothing carries over from one pack to the next.
PackResult Pack(const PackDescription& description, const PackOptions& options) {
  return Packer(description, options).Run();
}

}  // namespace assets
