/*
 * Answers one request per connection: Serve reads two lines, records them, decodes the second,
 * checks its field count against the name, then sends the reply that the options call for. A
 * version reply goes through VersionLines, which cuts the JSON with Chunks and encrypts each piece
 * under the key made by Start. Start must therefore come first: without a key, WritePrivateKeyPem
 * returns false and EncryptChunk an empty string. One mutex guards the stored JSON and the request
 * list.
 */
#include "devserver/account_server.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "net/crypt/crypt.h"

namespace devserver {
namespace {

using net::Crypt;

// Empty fields are kept, so "a##b" gives "a", "" and "b", and empty text gives one empty field
// rather than none.
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t hash = text.find('#', start);
    fields.push_back(text.substr(start, hash == std::string::npos ? std::string::npos : hash - start));
    if (hash == std::string::npos) return fields;
    start = hash + 1;
  }
}

// Where the plain text is cut: after kChunkBytes each, except that the first cut falls inside the first
// multi-byte character, so that it straddles two chunks.
std::vector<std::string_view> Chunks(std::string_view text, std::size_t size) {
  std::vector<std::string_view> chunks;
  // The first cut never exceeds size: a lead byte (0xC0 or above) at offset 27 makes a first chunk
  // of 28 bytes, and one at the last offset searched gives exactly size. With no such byte in that
  // range the first chunk is a full one. The views point into the caller's text, which must
  // outlive them.
  std::size_t first = size;
  for (std::size_t i = 0; i < text.size() && i < size; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0xC0) {
      first = i + 1;
      break;
    }
  }
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t n = std::min(chunks.empty() ? first : size, text.size() - at);
    chunks.push_back(text.substr(at, n));
    at += n;
  }
  return chunks;
}

}  // namespace

// Held by shared_ptr, which remembers how to delete it, so the header's inline destructor compiles
// with this type still incomplete.
struct AccountServer::Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

AccountServer::AccountServer(Options options) : options_(std::move(options)) {}

bool AccountServer::Start(std::uint16_t port) {
  auto key = std::make_shared<Key>();
  key->pkey = EVP_RSA_gen(1024);
  if (!key->pkey) {
    listener_.Note("cannot make a key pair");
    return false;
  }
  // The key is in place before the listener starts, because connections read it without the mutex.
  // The handler keeps a bare this, so the server must outlive its connections.
  key_ = std::move(key);
  return listener_.Start(port, [this](std::shared_ptr<Connection> c) { return Serve(std::move(c)); });
}

void AccountServer::SetVersionInfo(std::string json) {
  // A version reply already being built keeps its own copy; the new text shows from the next one.
  std::lock_guard lock(mutex_);
  versionInfo_ = std::move(json);
}

std::vector<AccountServer::Request> AccountServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string AccountServer::MakeVersionInfo(const std::string& rootVersion, const std::string& loginHost,
                                           std::uint16_t loginPort, const std::string& gameHost,
                                           std::uint16_t gamePort, const std::string& cdnUrl) {
  const nlohmann::json url = {{"GameHost", gameHost},     {"GamePort", std::to_string(gamePort)},
                              {"AccountHost", loginHost}, {"AccountPort", std::to_string(loginPort)},
                              {"PaymentHost", ""},        {"PaymentPort", ""},
                              {"CdnUrl", cdnUrl}};
  // "成功" (success) early in the text: the first chunk ends inside its first character.
  const nlohmann::json info = {{"ErrorCode", 0},
                               {"ErrorMsg", "成功"},
                               {"appUrl", "http://127.0.0.1/app"},
                               {"channel", "TapTap"},
                               {"mainGameName", "Vellandor"},
                               {"result", 1},
                               {"version_id", rootVersion},
                               {"root_version_id", rootVersion},
                               {"gameUrl1", url.dump()},
                               {"gameUrl2", ""},
                               {"gameUrl3", ""},
                               {"gameUrl4", ""},
                               {"gameUrl5", ""}};
  // The library sorts object keys and leaves UTF-8 unescaped, so the text starts with ErrorCode
  // and ErrorMsg and its first multi-byte character is at offset 27, well inside the first chunk.
  // gameUrl1 holds JSON as a string, which the client has to parse a second time.
  return info.dump();
}

bool AccountServer::WritePrivateKeyPem(const std::string& path) const {
  if (!key_) return false;
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return false;
  std::string pem;
  if (PEM_write_bio_PrivateKey_traditional(bio, key_->pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The bytes belong to the BIO, so they are copied out before it is freed.
    if (size > 0) pem.assign(data, static_cast<std::size_t>(size));
  }
  BIO_free(bio);
  if (pem.empty()) return false;
  // The owner's alone, and never through a link someone else left at the path.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode given to open counts only when the file is created; this narrows a file that already
  // existed before any key byte goes in.
  bool ok = ::fchmod(fd, 0600) == 0;
  for (std::size_t at = 0; ok && at < pem.size();) {
    const ssize_t n = ::write(fd, pem.data() + at, pem.size() - at);
    ok = n > 0;
    if (ok) at += static_cast<std::size_t>(n);
  }
  OPENSSL_cleanse(pem.data(), pem.size());
  // close comes first in the condition so that the descriptor is released even after a failed
  // write.
  return ::close(fd) == 0 && ok;
}

std::string AccountServer::EncryptChunk(std::string_view plain) const {
  if (!key_) return {};
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, key_->pkey, nullptr);
  std::string out;
  std::size_t size = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
  // The first encrypt call, with no output buffer, only reports the room needed; the second writes
  // the block and sets its real size. A failure at any step, such as a chunk too long for the
  // padding, leaves the result empty.
  if (context && EVP_PKEY_encrypt_init(context) > 0 &&
      EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) > 0 &&
      EVP_PKEY_encrypt(context, nullptr, &size, in, plain.size()) > 0) {
    out.resize(size);
    if (EVP_PKEY_encrypt(context, reinterpret_cast<unsigned char*>(out.data()), &size, in, plain.size()) > 0)
      out.resize(size);
    else
      out.clear();
  }
  EVP_PKEY_CTX_free(context);
  return out;
}

std::vector<std::string> AccountServer::VersionLines() const {
  std::string text;
  {
    // The text is copied so that the lock is not held during the encryption, and the chunks then
    // view this local copy. 300 bytes of plain ASCII give chunks of 117, 117 and 66, so four lines
    // with the end line.
    std::lock_guard lock(mutex_);
    text = versionInfo_;
  }
  std::vector<std::string> lines;
  for (std::string_view chunk : Chunks(text, kChunkBytes))
    lines.push_back("200 " + Crypt::Base64Encode(EncryptChunk(chunk)) + "\n");
  lines.push_back("200 \n");
  return lines;
}

asio::awaitable<void> AccountServer::Serve(std::shared_ptr<Connection> connection) {
  std::optional<std::string> name = co_await connection->ReadLine(kMaxLine);
  std::optional<std::string> fieldsLine;
  if (name) fieldsLine = co_await connection->ReadLine(kMaxLine);
  if (!name || !fieldsLine) {
    listener_.Note("client closed");
    co_return;
  }
  {
    // Recorded before any check, so refused and malformed requests show up in Requests() too. The
    // lock must end with this block: VersionLines takes the same mutex, which is not recursive.
    std::lock_guard lock(mutex_);
    requests_.push_back({*name, *fieldsLine});
  }
  const std::string decoded = Crypt::Base64Decode(*fieldsLine);
  const std::vector<std::string> fields = SplitFields(decoded);
  const bool isVersion = *name == "VersionInfo";
  // The number of fields each request must carry; 0 marks an unknown name.
  const std::size_t expected = isVersion                                                ? 5
                               : *name == "Login"                                       ? 3
                               : *name == "ForgetPassword" || *name == "MobileRegister" ? 4
                               : *name == "VerificationCode"                            ? 1
                                                                                        : 0;
  if (expected == 0) {
    listener_.Note("unknown request " + name->substr(0, 64));
    co_return;
  }
  // The decoder reports malformed text as "error". The count alone would let that through for
  // VerificationCode, which expects a single field. Past this check the indexes below are in
  // range.
  if (decoded == "error" || fields.size() != expected) {
    listener_.Note("bad request fields");
    co_return;
  }
  const std::string& device = isVersion ? fields[2] : fields[0];
  listener_.Note(*name + " from device " + device);

  std::vector<std::string> lines;
  // Takes precedence over refusal codes, flooding and oneSend, but only for requests that passed
  // the checks above.
  if (options_.rawReply) {
    connection->Send(*options_.rawReply);
    co_return;
  }
  const std::string& code = isVersion ? options_.versionCode : options_.accountCode;
  if (code != "200") {
    lines.push_back(code + " " + *name + " refused\n");
    listener_.Note("refused " + *name + " with code " + code);
  } else if (isVersion) {
    lines = VersionLines();
    listener_.Note("version sent in " + std::to_string(lines.size() - 1) + " chunks");
  } else if (*name == "Login") {
    lines.push_back("200 token-" + device + "\n");
  } else if (*name == "VerificationCode") {
    lines.push_back("200 code sent to " + device + "\n");
  } else {
    lines.push_back("200 " + *name + " done for " + device + "\n");
  }
  // With no line feed of its own, the flood runs into the first reply line, so the client sees one
  // very long line.
  if (options_.floodBytes > 0) connection->Send(std::string(options_.floodBytes, 'A'));
  if (options_.oneSend) {
    std::string all;
    for (const auto& line : lines)
      all += line;
    connection->Send(all);
  } else {
    for (const auto& line : lines)
      connection->Send(line);
  }
}

}  // namespace devserver
