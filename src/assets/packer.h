#pragma once
// The packer behind the `pack` command: a content folder plus a small pack description in, a complete
// bundle root for one platform word out (docs/packing.md describes the description and the output).
//
//   std::string error;
//   auto description = assets::LoadPackDescription(content / "pack.json", error);
//   auto result = assets::Pack(*description, {content, out, "Android"});
//   if (!result.ok) std::cerr << result.error;
//
// The output is a pure function of the input: entries in sorted order, fixed ZIP timestamps and
// attributes, so an archive's SHA-256 (its version in Versions.txt) changes only when its content does.
//
// A pack is all or nothing. Every mistake of the description and the content is found, and every byte of
// the new root is built in memory, before anything is written; the new root then replaces the old one as
// a whole (assets/bundle_root_writer.h), so whenever the pack stops, the root is the old or the new one.
//
// The pieces: the description (assets/pack_description.h), ZIP writing (assets/archive_builder.h), the
// root's replacement (assets/bundle_root_writer.h); this file is the pipeline between them: check the
// description, gather and decode the content, resolve template references, close the dependencies, build
// every archive, the record bundle, the manifest and Versions.txt, write the root.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/archive_builder.h"
#include "assets/pack_description.h"

namespace assets {

struct PackOptions {
  std::filesystem::path contentRoot;
  std::filesystem::path outputRoot;       // the bundle root to write (created when missing)
  std::string platform = "Android";       // the platform word: names the manifest archive
  std::filesystem::path descriptionFile;  // left out of the assets when a folder covers it
  // An Ed25519 private key (PEM): Versions.txt.sig then holds the signed statement of Versions.txt
  // and the two platform files (hotupdate/version_signature.h). Empty: the root is not signed.
  std::filesystem::path signKeyFile;
  // The statement's sequence number; none: one above the output root's present Versions.txt.sig (1
  // when it has none). Clients refuse a root numbered below the last one they applied.
  std::optional<std::uint64_t> signSequence;
};

struct PackedArchive {
  std::string name;
  std::string sha256;                     // lower-case hex of the archive file's bytes
  std::vector<std::string> dependencies;  // full list, sorted
};

struct PackResult {
  bool ok = false;
  std::string error;  // one line naming what is wrong, when not ok
  // When Lua texts do not compile: one "FILE:LINE: message" per text (and `error` counts them).
  std::vector<std::string> scriptErrors;
  std::vector<PackedArchive> archives;  // every archive of Versions.txt, sorted by name
};

PackResult Pack(const PackDescription& description, const PackOptions& options);

}  // namespace assets
