/*
 * Runs each account service request as a blocking exchange on the one socket the object holds. A
 * request goes through connect, which resets the reply state, then SendAll and ReadLine, which
 * cuts received bytes into lines. The account requests differ only in their fields and share
 * AccountRequest, while GetVersionInfo reads line after line and joins the decrypted chunks.
 * Because the socket, pending_ and received_ are shared, one request must end before the next
 * begins.
 */
#include "net/tcp_login.h"

#include "engine/log.h"
#include "net/crypt/crypt.h"
#include "net/u3d_util.h"
#include "net/utf8_text.h"

namespace net {
namespace {

// The status every reply line starts with: a three-character code and a separator.
constexpr std::size_t kStatusCharacters = 4;
constexpr std::string_view kSuccessCode = "200";

}  // namespace

// settings_ is a copy, so a value assigned to the caller's object later does not reach this
// client.
TcpLogin::TcpLogin(const framework::Settings& settings, std::chrono::milliseconds timeOut)
    : settings_(settings), timeOut_(timeOut) {}

// The fields "a" and "b" for Login join to "a#b" and give "Login\nYSNi\n". An empty field still
// keeps its place: "a", "" and "b" join to "a##b".
std::string TcpLogin::RequestLines(std::string_view name, const std::vector<std::string_view>& fields) {
  std::string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) joined.push_back('#');
    joined.append(fields[i]);
  }
  return std::string(name) + "\n" + Crypt::Base64Encode(joined) + "\n";
}

// Closes the socket itself, so a request can return through here from any step.
ServiceResult TcpLogin::Fail(std::string_view request, std::string reason) {
  socket_.Close();
  engine::log::Error("account service {}: {}", request, reason);
  return {ServiceResult::Status::Failed, std::move(reason)};
}

bool TcpLogin::connect(std::string& error) {
  // Bytes left from an earlier exchange would otherwise be read as the first line of this reply,
  // and its count would use up this reply's limit.
  pending_.clear();
  received_ = 0;
  const bool ok = socket_.Connect(
      settings_.accountHost, settings_.accountPort, timeOut_,
      [&] { engine::log::Info("begin connect：{}", settings_.accountPort); }, error);
  if (!ok) {
    socket_.Close();
    engine::log::Error("connect error!");
  }
  return ok;
}

// One receive may carry several lines or part of one. After "200 ab\n200 c" the first call gives
// "200 ab", and "200 c" waits in pending_ until its line feed arrives.
bool TcpLogin::ReadLine(std::string& line, std::string& error) {
  std::vector<std::uint8_t> buffer;
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    if (buffer.empty()) buffer.resize(kReadBufferSize);
    std::size_t count = 0;
    switch (socket_.ReadSome(buffer, count, error)) {
      case BlockingSocket::ReadResult::Closed:
        error = "the service closed the connection before the reply was complete";
        return false;
      case BlockingSocket::ReadResult::Failed:
        return false;
      case BlockingSocket::ReadResult::Data:
        break;
    }
    received_ += count;
    // The count runs over all lines since connect, not per line. Exactly 1048576 bytes pass; one
    // more fails before it is appended.
    if (received_ > kMaxReplyBytes) {
      error = "reply longer than " + std::to_string(kMaxReplyBytes) + " bytes";
      return false;
    }
    pending_.append(reinterpret_cast<const char*>(buffer.data()), count);
  }
}

ServiceResult TcpLogin::AccountRequest(std::string_view request, std::string_view lines) {
  std::string error;
  if (!connect(error)) return Fail(request, std::move(error));
  if (!socket_.SendAll(lines, error)) return Fail(request, std::move(error));
  std::string line;
  if (!ReadLine(line, error)) return Fail(request, std::move(error));
  socket_.Close();
  // The status is the scripts' to judge; a line too short to carry one is no reply at all.
  if (utf8::CharacterCount(line) < kStatusCharacters)
    return Fail(request, "reply line shorter than four characters");
  return {ServiceResult::Status::Reply, std::string(utf8::AfterCharacters(line, kStatusCharacters))};
}

ServiceResult TcpLogin::Login(std::string_view password) {
  const std::string device = U3DUtil::GetDeviceID();
  return AccountRequest("Login", RequestLines("Login", {device, password, settings_.channel}));
}

// The code goes before the channel, making the channel the fourth field here but the third in
// Login.
ServiceResult TcpLogin::ForgetPassword(std::string_view password, std::string_view verificationCode) {
  const std::string device = U3DUtil::GetDeviceID();
  return AccountRequest("ForgetPassword", RequestLines("ForgetPassword", {device, password, verificationCode,
                                                                          settings_.channel}));
}

ServiceResult TcpLogin::MobileRegister(std::string_view password, std::string_view verificationCode) {
  const std::string device = U3DUtil::GetDeviceID();
  return AccountRequest("MobileRegister", RequestLines("MobileRegister", {device, password, verificationCode,
                                                                          settings_.channel}));
}

ServiceResult TcpLogin::GetVerificationCode() {
  const std::string device = U3DUtil::GetDeviceID();
  return AccountRequest("VerificationCode", RequestLines("VerificationCode", {device}));
}

std::optional<std::vector<std::uint8_t>> TcpLogin::RSADecrypt(const std::vector<std::uint8_t>& content) {
  if (!keyTried_) {
    // Set before the read, so a missing or unusable key is also remembered and later chunks do not
    // try the file again.
    keyTried_ = true;
    if (auto pem = settings_.ReadRsaPrivateKeyPem()) {
      privatekey_ = DecodeRSAPrivateKey(*pem);
      std::fill(pem->begin(), pem->end(), '\0');
    }
  }
  if (!privatekey_) return std::nullopt;
  return privatekey_->Decrypt(content);
}

ServiceResult TcpLogin::GetVersionInfo(std::string_view deviceType, std::string_view channel,
                                       std::string_view deviceID, std::string_view gameCode) {
  constexpr std::string_view kRequest = "VersionInfo";
  std::string error;
  if (!connect(error)) return Fail(kRequest, std::move(error));
  const std::string lines =
      RequestLines(kRequest, {deviceType, channel, deviceID, gameCode, settings_.rootVersion});
  if (!socket_.SendAll(lines, error)) return Fail(kRequest, std::move(error));

  std::vector<std::uint8_t> plain;
  for (std::size_t chunk = 1;; ++chunk) {
    std::string line;
    if (!ReadLine(line, error)) return Fail(kRequest, std::move(error));
    if (utf8::CharacterCount(line) < kStatusCharacters)
      return Fail(kRequest, "reply line shorter than four characters");
    // Only the code is compared, not the separator. A refusal returns the whole line, status
    // included, though the log gets at most 200 bytes.
    if (std::string_view(line).substr(0, kSuccessCode.size()) != kSuccessCode) {
      socket_.Close();
      engine::log::Warning("account service VersionInfo refused: {}", line.substr(0, 200));
      return {ServiceResult::Status::Refused, std::move(line)};
    }
    const std::string_view body = utf8::AfterCharacters(line, kStatusCharacters);
    // "200 " ends the reply, while "200" alone has already failed the length check. If the service
    // closes before this line, ReadLine fails and the chunks gathered so far are not returned.
    if (body.empty()) break;  // the end line
    const std::string block = Crypt::Base64Decode(body);
    auto decrypted = RSADecrypt(std::vector<std::uint8_t>(block.begin(), block.end()));
    if (!decrypted) return Fail(kRequest, "version chunk " + std::to_string(chunk) + " cannot be decrypted");
    // Joined as bytes, so a UTF-8 character split between two chunks becomes whole again.
    plain.insert(plain.end(), decrypted->begin(), decrypted->end());
  }
  socket_.Close();
  return {ServiceResult::Status::Reply, std::string(plain.begin(), plain.end())};
}

}  // namespace net
