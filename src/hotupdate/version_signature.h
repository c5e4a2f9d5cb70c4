#pragma once
// The optional signature of a bundle root's version list: an Ed25519 signature (64 raw bytes) of the
// exact bytes of Versions.txt, in the file Versions.txt.sig beside it. The packer signs with a private
// key file (`client pack --sign-key`); a client given the matching public key (the setting
// versionListPublicKeyFile) takes no server list that is unsigned or whose signature does not verify,
// so a content server, or whoever sits between it and the client, cannot change what is installed.
//
// Keys are PEM files (PKCS#8 "PRIVATE KEY" and "PUBLIC KEY", as `openssl genpkey -algorithm ed25519`
// writes them), read through the bounded file reader; neither a key nor a path's content is ever logged.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hotupdate {

inline constexpr std::string_view kVersionSignatureFile = "Versions.txt.sig";
inline constexpr std::size_t kVersionSignatureBytes = 64;
inline constexpr std::size_t kMaxKeyFileBytes = 64 * 1024;

// The signature of `list`, or none with `error` (an unreadable key file, a key that is not Ed25519).
std::optional<std::string> SignVersionList(const std::filesystem::path& privateKeyPem, std::string_view list,
                                           std::string& error);
// True when `signature` is the signature of `list` under the public key; false with `error` otherwise.
bool VerifyVersionList(const std::filesystem::path& publicKeyPem, std::string_view list,
                       std::string_view signature, std::string& error);

}  // namespace hotupdate
