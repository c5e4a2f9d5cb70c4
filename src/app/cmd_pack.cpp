// `pack`: turns a content folder and its pack description into a complete bundle root for one platform
// word: every archive, the platform manifest with its text companion, Versions.txt and the record bundle
// (docs/packing.md).
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "app/command.h"
#include "app/register_all.h"
#include "assets/packer.h"
#include "engine/log.h"
#include "hotupdate/version_signature.h"

namespace app {
namespace {

struct PackArgs {
  std::string content;
  std::string description;
  std::string out;
  std::string platform = "Android";
  std::string signKey;
  std::uint64_t signSequence = 0;
};

CommandRunner MakePack(CLI::App& command) {
  auto args = std::make_shared<PackArgs>();
  command.add_option("--content", args->content, "Content folder the description's paths are relative to")
      ->required();
  command
      .add_option("--description", args->description, "Pack description (JSON); default CONTENT/pack.json")
      ->option_text("FILE");
  command.add_option("--out", args->out, "Bundle root to write, e.g. .../AssetBundles/Android")->required();
  command.add_option("--platform", args->platform, "Platform word naming the manifest archive")
      ->capture_default_str();
  command
      .add_option("--sign-key", args->signKey,
                  "Ed25519 private key (PEM): writes Versions.txt.sig, the signed statement of Versions.txt "
                  "and the platform files")
      ->option_text("FILE");
  CLI::Option* sequence =
      command
          .add_option(
              "--sign-sequence", args->signSequence,
              "The signed root's sequence number; default: one above the output's present "
              "Versions.txt.sig, or 1. Clients refuse a root numbered below the last one they applied")
          ->option_text("N")
          ->check(CLI::Range(std::uint64_t{0}, hotupdate::kMaxVersionSequence));
  command.footer(
      "Prints one line \"NAME#SHA256\" per archive, as Versions.txt lists them. Errors go to standard error "
      "with exit code 1; a mistake in the description or the content is found before anything is written. "
      "The "
      "bundle root is replaced as a whole: it is the old one or the complete new one, whenever the command "
      "stops.");
  return [args, sequence] {
    // Templates are read through the component registry to find their references, so every type a
    // template may use must be known, as when the client runs.
    RegisterAllComponents();

    std::filesystem::path content(args->content);
    // Said first, before the description inside it is looked for.
    std::error_code ec;
    const auto contentStatus = std::filesystem::status(content, ec);
    if (!std::filesystem::exists(contentStatus)) {
      std::cerr << "pack: content folder " << args->content << " does not exist\n";
      return 1;
    }
    if (!std::filesystem::is_directory(contentStatus)) {
      std::cerr << "pack: --content " << args->content << " is not a folder\n";
      return 1;
    }
    std::filesystem::path descriptionFile =
        args->description.empty() ? content / "pack.json" : std::filesystem::path(args->description);
    std::string error;
    auto description = assets::LoadPackDescription(descriptionFile, error);
    if (!description) {
      std::cerr << "pack: " << error << "\n";
      return 1;
    }
    assets::PackOptions options{content, args->out, args->platform, descriptionFile, args->signKey};
    if (sequence->count() > 0) options.signSequence = args->signSequence;
    auto result = assets::Pack(*description, options);
    if (!result.ok) {
      // Lines an editor jumps from, before the command's own.
      for (const std::string& line : result.scriptErrors)
        std::cerr << line << "\n";
      std::cerr << "pack: " << result.error << "\n";
      return 1;
    }
    for (const auto& archive : result.archives)
      std::cout << archive.name << "#" << archive.sha256 << "\n";
    return 0;
  };
}

const CommandRegistration registration{"pack", "Pack a content folder into a bundle root for one platform",
                                       MakePack};

}  // namespace
}  // namespace app
