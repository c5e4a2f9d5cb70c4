#pragma once
// The optional signature of a bundle root: Versions.txt.sig, beside Versions.txt, a short text that
// names a sequence number and the SHA-256 of each file it covers (the version list and the platform
// files), followed by an Ed25519 signature of every byte before the signature line:
//
//   vellandor version list 1
//   sequence 42
//   file Versions.txt 3f0a...            (64 lower-case hex digits each)
//   file Android 9bc1...
//   file Android.manifest 07de...
//   signature 5e11...                    (128 hex digits: the 64-byte Ed25519 signature)
//
// The packer signs with a private key file (`client pack --sign-key`), each new pack with a higher
// sequence. A client given the matching public key (the setting versionListPublicKeyFile) takes only
// files the statement covers, and no statement older than the last one it applied, so whoever controls
// the content server (or sits in front of it) can neither change what is installed, nor bring back an
// older signed root, nor mix files of two roots. Versions.txt itself stays as every reader knows it.
//
// Keys are PEM files (PKCS#8 "PRIVATE KEY" and "PUBLIC KEY", as `openssl genpkey -algorithm ed25519`
// writes them), read through the bounded file reader; neither a key nor a path's content is ever logged.
// The statement comes from a server: it is bounded, and read strictly (any other shape is refused).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hotupdate {

inline constexpr std::string_view kVersionSignatureFile = "Versions.txt.sig";
inline constexpr std::size_t kMaxVersionSignatureFileBytes = 4096;
inline constexpr std::size_t kMaxSignedFiles = 16;
inline constexpr std::size_t kMaxKeyFileBytes = 64 * 1024;
// The highest sequence: one the prefs store keeps as a signed 64-bit integer.
inline constexpr std::uint64_t kMaxVersionSequence = 0x7FFFFFFFFFFFFFFF;

struct SignedFile {
  std::string name;
  std::string sha256;  // lower-case hex
  bool operator==(const SignedFile&) const = default;
};

// What a signature file states, once read (and, from VerifyVersionSignature, verified).
struct VersionStatement {
  std::uint64_t sequence = 0;
  std::vector<SignedFile> files;

  // The SHA-256 the statement gives for `name`, or nullptr when it does not cover the file.
  const std::string* Sha256Of(std::string_view name) const;
  // The statement covers `name` and `bytes` are its bytes.
  bool Covers(std::string_view name, std::span<const std::uint8_t> bytes) const;
};

// The signature file for the statement (`files` in their order), or none with `error` (an unreadable
// key file, a key that is not Ed25519, a name with a space or a line end, a sequence out of range).
std::optional<std::string> SignVersionStatement(const std::filesystem::path& privateKeyPem,
                                                const VersionStatement& statement, std::string& error);
// The statement of a signature file whose signature verifies under the public key; none with `error`
// for a file of another shape or a signature that does not verify.
std::optional<VersionStatement> VerifyVersionSignature(const std::filesystem::path& publicKeyPem,
                                                       std::string_view signatureFile, std::string& error);
// The statement of a signature file read without checking its signature (the packer's own previous
// file, to number the next one; the fuzz target); none with `error` for any other shape.
std::optional<VersionStatement> ReadVersionStatement(std::string_view signatureFile, std::string& error);

}  // namespace hotupdate
