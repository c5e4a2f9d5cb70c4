#pragma once
// A substitute account service: one request per connection, two request lines (the name, then Base64 of
// the fields joined by "#"), one reply. The account requests ("Login", "ForgetPassword",
// "MobileRegister", "VerificationCode") are answered with one line, "<code> <text>"; the version request
// ("VersionInfo") with the VersionInfo JSON cut into chunks of at most 117 bytes, each RSA-encrypted
// (RSAES-PKCS1-v1_5) under a key pair made fresh for the server, as "200 <Base64>" lines, then the end
// line "200 ". The first chunk ends inside the first multi-byte character of the text, so the client
// must join the decrypted chunks before it reads them as UTF-8.
//
// The private key is for the client's settings: WritePrivateKeyPem writes it as a PKCS#1 PEM file. It
// is never logged, nor are passwords: the log names the request and the device only. The raw request
// lines are kept in memory for tests (Requests()).
//
// Log lines (prefixed "account: "): "connection from <peer>", "<request> from device <device>",
// "version sent in <n> chunks", "refused <request> with code <code>", "unknown request <name>",
// "bad request fields", "client closed".

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devserver/listener.h"

namespace devserver {

class AccountServer {
 public:
  static constexpr std::size_t kMaxLine = 4096;
  // The most plain bytes one block of a 1024-bit key carries with PKCS#1 v1.5 padding.
  static constexpr std::size_t kChunkBytes = 117;

  struct Options {
    // Every reply line in one send (else one send per line).
    bool oneSend = false;
    // A code other than "200" refuses the version request with "<code> version refused".
    std::string versionCode = "200";
    // A code other than "200" answers every account request with "<code> <request> refused".
    std::string accountCode = "200";
    // Bytes sent without a line feed before the reply (a reply too long for the client).
    std::size_t floodBytes = 0;
    // When set, sent as it stands instead of the reply (malformed replies for tests).
    std::optional<std::string> rawReply;
  };

  // One received request: its two lines as they came, without their line feeds.
  struct Request {
    std::string name;
    std::string fieldsLine;
  };

  explicit AccountServer(Options options);
  AccountServer() : AccountServer(Options{}) {}
  ~AccountServer() { Stop(); }

  // Makes the key pair (false, with a log line, when that fails), then listens (0: an ephemeral port).
  bool Start(std::uint16_t port = 0);
  void Stop() { listener_.Stop(); }
  std::uint16_t Port() const { return listener_.Port(); }
  Faults& GetFaults() { return listener_.GetFaults(); }
  ServerLog& Log() { return listener_.Log(); }

  // The VersionInfo JSON text sent to the version request.
  void SetVersionInfo(std::string json);
  // A VersionInfo JSON text with one server set of these endpoints in gameUrl1 and the others empty.
  static std::string MakeVersionInfo(const std::string& rootVersion, const std::string& loginHost,
                                     std::uint16_t loginPort, const std::string& gameHost,
                                     std::uint16_t gamePort, const std::string& cdnUrl);

  // The private key as a PKCS#1 PEM file ("BEGIN RSA PRIVATE KEY"), readable by its owner only; false on
  // failure. Only after Start.
  bool WritePrivateKeyPem(const std::string& path) const;
  // Encrypts one chunk (at most kChunkBytes) with the public key; empty on failure.
  std::string EncryptChunk(std::string_view plain) const;

  std::vector<Request> Requests() const;

 private:
  asio::awaitable<void> Serve(std::shared_ptr<Connection> connection);
  std::vector<std::string> VersionLines() const;

  const Options options_;
  struct Key;
  std::shared_ptr<Key> key_;
  mutable std::mutex mutex_;  // guards versionInfo_ and requests_
  std::string versionInfo_;
  std::vector<Request> requests_;
  Listener listener_{"account"};
};

}  // namespace devserver
