/*
 * Writes, parses and checks the signed text that lists file digests under a sequence number.
 * Signing validates the statement, renders it with StatementText, signs those bytes and appends
 * the signature as hex. Reading goes through Parse, which splits a file into the statement, the
 * exact bytes that were signed and the raw signature; verification then checks the last two
 * against a public key. StatementText and Parse must agree byte for byte on the layout, so a
 * change to one needs the same change in the other. Failures come back as an empty result with the
 * reason in `error`.
 */
#include "hotupdate/version_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <set>

#include "engine/file_io.h"
#include "hotupdate/version_lists.h"

namespace hotupdate {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

Key ReadKey(const std::filesystem::path& path, bool isPrivate, std::string& error) {
  std::string problem;
  auto pem = engine::ReadFileBounded(path, kMaxKeyFileBytes, problem);
  if (!pem) {
    error = "key file " + path.string() + " " + problem;
    return nullptr;
  }
  // The BIO reads straight from the PEM buffer without copying it, so `pem` must stay alive and
  // unchanged until the key is parsed. The cast to int cannot overflow because the read was
  // bounded by kMaxKeyFileBytes.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem->data(), static_cast<int>(pem->size())),
                                                &BIO_free);
  Key key(bio ? (isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                           : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr))
              : nullptr);
  // Wiped before the key is checked, so the key text is cleared from this buffer on the failure
  // path as well.
  OPENSSL_cleanse(pem->data(), pem->size());
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
    error = "key file " + path.string() + " holds no Ed25519 " + (isPrivate ? "private" : "public") + " key";
    return nullptr;
  }
  return key;
}

constexpr std::string_view kHeader = "vellandor version list 1";
constexpr std::size_t kSignatureBytes = 64;

bool IsLowerHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsFileName(std::string_view name) {
  // The unsigned parameter matters: with a signed char, UTF-8 bytes above 127 would be negative
  // and count as control characters. Refusing the space and everything below it keeps a name from
  // splitting its line or starting a new one.
  return !name.empty() && std::none_of(name.begin(), name.end(), [](unsigned char c) { return c <= ' '; });
}

struct ParsedSignature {
  VersionStatement statement;
  // A view into the text given to Parse, so that text must outlive this struct.
  std::string_view signedPart;  // every byte before the signature line
  std::string signature;        // the 64 raw bytes
};

std::optional<ParsedSignature> Parse(std::string_view text, std::string& error) {
  if (text.size() > kMaxVersionSignatureFileBytes) {
    error = "the signature file has more than " + std::to_string(kMaxVersionSignatureFileBytes) + " bytes";
    return std::nullopt;
  }
  std::size_t position = 0;
  std::size_t lineStart = 0;
  // Every line, the last one included, ends with LF.
  auto nextLine = [&]() -> std::optional<std::string_view> {
    // Text without a closing LF yields no line, so a file cut off before its last LF is refused. A
    // CR is kept as part of the line, which makes a file with CRLF endings fail at the header.
    std::size_t end = text.find('\n', position);
    if (end == std::string_view::npos) return std::nullopt;
    lineStart = position;
    position = end + 1;
    return text.substr(lineStart, end - lineStart);
  };
  auto refuse = [&](std::string why) {
    error = "the signature file " + why;
    return std::nullopt;
  };
  auto header = nextLine();
  if (!header || *header != kHeader) return refuse("does not begin with \"" + std::string(kHeader) + "\"");
  ParsedSignature parsed;
  auto sequence = nextLine();
  constexpr std::string_view kSequence = "sequence ";
  if (!sequence || !sequence->starts_with(kSequence)) return refuse("has no sequence line");
  std::string_view digits = sequence->substr(kSequence.size());
  auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed.statement.sequence);
  // One spelling per number: "0" passes, "007" and "42x" do not. Nineteen digits always fit an
  // unsigned 64-bit integer but can exceed the limit, as 9999999999999999999 does, hence the
  // separate range check.
  if (digits.empty() || digits.size() > 19 || (digits.size() > 1 && digits[0] == '0') ||
      code != std::errc() || end != digits.data() + digits.size() ||
      parsed.statement.sequence > kMaxVersionSequence)
    return refuse("has no sequence number of at most 19 digits");
  std::set<std::string_view> names;
  for (;;) {
    auto line = nextLine();
    if (!line) return refuse("ends before its signature line");
    if (line->starts_with("file ")) {
      std::string_view rest = line->substr(5);
      // The name ends at the first space, so a second space lands in the digest part and fails its
      // length or hex check.
      std::size_t space = rest.find(' ');
      if (space == std::string_view::npos) return refuse("has a file line without a SHA-256");
      std::string_view name = rest.substr(0, space), sha = rest.substr(space + 1);
      if (!IsFileName(name) || sha.size() != 64 || !IsLowerHex(sha))
        return refuse("has a file line that is no name and SHA-256");
      // Tested before the push, so the list can reach kMaxSignedFiles entries and the next file
      // line is refused.
      if (parsed.statement.files.size() == kMaxSignedFiles)
        return refuse("names more than " + std::to_string(kMaxSignedFiles) + " files");
      if (!names.insert(name).second) return refuse("names " + std::string(name) + " twice");
      parsed.statement.files.push_back({std::string(name), std::string(sha)});
      continue;
    }
    constexpr std::string_view kSignature = "signature ";
    if (!line->starts_with(kSignature)) return refuse("has a line that is no file and no signature");
    std::string_view hex = line->substr(kSignature.size());
    if (hex.size() != kSignatureBytes * 2 || !IsLowerHex(hex))
      return refuse("has no signature of 128 hex digits");
    if (position != text.size()) return refuse("goes on after its signature");
    // `lineStart` still marks the signature line, so the signed part includes the LF that ends the
    // line before it, just as StatementText produces it.
    parsed.signedPart = text.substr(0, lineStart);
    parsed.signature.resize(kSignatureBytes);
    // Correct only for the lower-case hex checked above. For example, "5e" gives 5 * 16 + 14 = 94.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (std::size_t i = 0; i < kSignatureBytes; ++i)
      parsed.signature[i] = static_cast<char>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
    return parsed;
  }
}

std::string StatementText(const VersionStatement& statement) {
  std::string text = std::string(kHeader) + "\nsequence " + std::to_string(statement.sequence) + "\n";
  for (const SignedFile& file : statement.files)
    text += "file " + file.name + " " + file.sha256 + "\n";
  return text;
}

}  // namespace

// The pointer refers into `files` and is valid only until that vector is changed or destroyed.
const std::string* VersionStatement::Sha256Of(std::string_view name) const {
  for (const SignedFile& file : files)
    if (file.name == name) return &file.sha256;
  return nullptr;
}

bool VersionStatement::Covers(std::string_view name, std::span<const std::uint8_t> bytes) const {
  const std::string* sha = Sha256Of(name);
  return sha && *sha == Sha256Hex(bytes);
}

std::optional<std::string> SignVersionStatement(const std::filesystem::path& privateKeyPem,
                                                const VersionStatement& statement, std::string& error) {
  if (statement.sequence > kMaxVersionSequence) {
    error = "the sequence " + std::to_string(statement.sequence) + " is above " +
            std::to_string(kMaxVersionSequence);
    return std::nullopt;
  }
  // These are Parse's own rules for a file line; a name containing an LF could otherwise add lines
  // of its own to the signed text.
  for (const SignedFile& file : statement.files)
    if (!IsFileName(file.name) || file.sha256.size() != 64 || !IsLowerHex(file.sha256)) {
      error = "the file " + file.name + " cannot be named in a signature file";
      return std::nullopt;
    }
  Key key = ReadKey(privateKeyPem, true, error);
  if (!key) return std::nullopt;
  const std::string text = StatementText(statement);
  Context context(EVP_MD_CTX_new());
  unsigned char signature[kSignatureBytes];
  std::size_t length = sizeof signature;
  // Ed25519 does its own hashing, so no digest is named and the whole text goes in with a single
  // call.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(text.data()),
                     text.size()) != 1 ||
      length != kSignatureBytes) {
    error = "the version list cannot be signed";
    return std::nullopt;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string file = text + "signature ";
  for (unsigned char byte : signature) {
    file += kHex[byte >> 4];
    file += kHex[byte & 15];
  }
  return file + "\n";
}

std::optional<VersionStatement> VerifyVersionSignature(const std::filesystem::path& publicKeyPem,
                                                       std::string_view signatureFile, std::string& error) {
  Key key = ReadKey(publicKeyPem, false, error);
  if (!key) return std::nullopt;
  auto parsed = Parse(signatureFile, error);
  if (!parsed) return std::nullopt;
  Context context(EVP_MD_CTX_new());
  // The verify call returns 0 for a mismatch and may return a negative value for other errors, so
  // only exactly 1 counts as success.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(parsed->signature.data()),
                       parsed->signature.size(),
                       reinterpret_cast<const unsigned char*>(parsed->signedPart.data()),
                       parsed->signedPart.size()) != 1) {
    error = "the signature does not verify";
    return std::nullopt;
  }
  // The statement owns its strings, so it stays usable after the caller's `signatureFile` buffer
  // is gone.
  return std::move(parsed->statement);
}

std::optional<VersionStatement> ReadVersionStatement(std::string_view signatureFile, std::string& error) {
  auto parsed = Parse(signatureFile, error);
  if (!parsed) return std::nullopt;
  return std::move(parsed->statement);
}

}  // namespace hotupdate
