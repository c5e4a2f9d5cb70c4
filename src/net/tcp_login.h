#pragma once
// The account service client: one short blocking TCP exchange per request on the calling (main) thread.
// Each request opens its own connection, sends two lines (the request name, then Base64 of its fields
// joined by "#"), reads the reply up to its line end (the version request: up to its end line) and
// closes. The version reply arrives as RSA-encrypted Base64 chunks, decrypted with the private key named
// by the settings and joined into the VersionInfo JSON text. docs/account.md has the formats.
//
// Every request is bounded: 5000 ms for the whole exchange (connect, send and every read together, so a
// service dripping its reply a byte at a time fails the request all the same), at most kMaxReplyBytes
// of reply. A failure (no connection, a send or receive error, a time-out, the service
// closing early, a reply too long, a line too short to carry a status, a chunk that does not decrypt) is
// logged and returned as Failed with its reason; the account replies are not judged otherwise. Secrets
// (the password, the key) are never logged.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/settings.h"
#include "net/blocking_socket.h"
#include "net/rsa_private_key.h"

namespace net {

// What one request gives its caller.
struct ServiceResult {
  enum class Status {
    Reply,    // text: the reply (an account request's text after the status, or the VersionInfo JSON)
    Refused,  // text: the service's refusal line (a version reply whose status is not "200")
    Failed,   // text: why the request failed
  };
  Status status = Status::Failed;
  std::string text;

  bool operator==(const ServiceResult&) const = default;
};

class TcpLogin {
 public:
  static constexpr std::chrono::milliseconds kTimeOut{5000};
  static constexpr std::size_t kReadBufferSize = 102400;
  // Longest reply taken; a version reply of five server sets is a few kilobytes.
  static constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

  // Address, port, channel, game code, root version and the key file come from `settings`; the key file
  // is read only by the version request.
  // `timeOut` bounds each whole request (tests shorten it).
  explicit TcpLogin(const framework::Settings& settings, std::chrono::milliseconds timeOut = kTimeOut);

  // The account requests; the device identifier is U3DUtil::GetDeviceID().
  ServiceResult Login(std::string_view password);
  ServiceResult ForgetPassword(std::string_view password, std::string_view verificationCode);
  ServiceResult MobileRegister(std::string_view password, std::string_view verificationCode);
  ServiceResult GetVerificationCode();
  ServiceResult GetVersionInfo(std::string_view deviceType, std::string_view channel,
                               std::string_view deviceID, std::string_view gameCode);

  // The two lines a request sends: the name, then standard Base64 of the UTF-8 fields joined by "#".
  static std::string RequestLines(std::string_view name, const std::vector<std::string_view>& fields);

  // Opens the connection, logging "begin connect：" and the port, and "connect error!" on failure.
  bool connect(std::string& error);
  // One chunk of the version reply (an RSA block), decrypted with the key of the settings.
  std::optional<std::vector<std::uint8_t>> RSADecrypt(const std::vector<std::uint8_t>& content);
  void Destroy() {}

 private:
  // Connects, sends the lines and reads the reply line: the text after its status.
  ServiceResult AccountRequest(std::string_view request, std::string_view lines);
  // The next line of the reply without its line feed; false with `error` when the service closed, the
  // reading failed or the reply grew past kMaxReplyBytes. A line already received is handed out before
  // anything more is read.
  bool ReadLine(std::string& line, std::string& error);
  ServiceResult Fail(std::string_view request, std::string reason);

  const framework::Settings settings_;
  const std::chrono::milliseconds timeOut_;
  BlockingSocket socket_;
  std::string pending_;  // received, not yet handed out as lines
  std::size_t received_ = 0;
  std::optional<RsaPrivateKey> privatekey_;
  bool keyTried_ = false;
};

}  // namespace net
