/*
 * Runs nginx as a child process that serves one folder over loopback HTTP or HTTPS. Start checks
 * everything that will be written into the configuration and chooses a port; StartOnce then makes
 * a temporary folder, writes the configuration there, spawns nginx and polls until it accepts a
 * connection. Stop ends the child and deletes the folder, and also serves as the cleanup for
 * failed starts. The members pid_ and folder_ record what there is to clean up, so each is set as
 * soon as its resource exists and reset once it is gone.
 */
#include "devserver/content_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace devserver {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kStartTries = 5;
constexpr auto kStartLimit = std::chrono::seconds(5);
constexpr auto kStopLimit = std::chrono::seconds(3);
// Used for both waits: a start is polled at most about 500 times in its 5 s, a stop about 300
// times in its 3 s.
constexpr auto kPollStep = std::chrono::milliseconds(10);
constexpr std::uintmax_t kMaxLogBytes = 64 * 1024;

// nginx reads quoted strings with escapes and "$" variables; a path that needs either is refused
// rather than escaped, since no folder the client makes looks like that.
bool SafeInConfig(std::string_view text) {
  // Unsigned, so that the bytes of UTF-8 characters (0x80 and up) do not turn negative and fail
  // the control character test.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '$' || c == ';' || c == '{' ||
        c == '}')
      return false;
  return !text.empty();
}

// The platform word goes into the location paths without quotes, so it is held to ASCII letters
// and digits: "Android" passes, "a/b" and "a b" do not.
bool PlatformWordIsPlain(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A port nothing listens on just now (the kernel's pick for a socket bound to port 0).
std::uint16_t FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Stays 0 when bind or getsockname fails, which Start reports as no free port.
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// Only completes a TCP connect and closes it again, without a TLS handshake or request, so it
// works the same for both schemes.
bool Accepts(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

std::string ReadTail(const fs::path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) return {};
  std::ifstream in(path, std::ios::binary);
  // Skips to the last 64 KiB: a log of 100000 bytes is read from offset 34464.
  if (size > kMaxLogBytes) in.seekg(static_cast<std::streamoff>(size - kMaxLogBytes));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Config(const fs::path& folder, const fs::path& root, const std::string& platform,
                   std::uint16_t port, const ContentServer::Options& options) {
  const std::string f = folder.string();
  std::ostringstream c;
  // With no daemon and no master process, the spawned process itself is the server. Its pid is
  // therefore the one that StartOnce watches and Stop signals.
  c << "daemon off;\n"
    << "master_process off;\n"
    << "worker_processes 1;\n"
    << "pid \"" << f << "/nginx.pid\";\n"
    << "error_log \"" << f << "/error.log\" warn;\n"
    << "events { worker_connections 1024; }\n"
    << "http {\n"
    << "  access_log off;\n"
    << "  client_body_temp_path \"" << f << "/tmp/body\";\n"
    << "  proxy_temp_path \"" << f << "/tmp/proxy\";\n"
    << "  fastcgi_temp_path \"" << f << "/tmp/fastcgi\";\n"
    << "  uwsgi_temp_path \"" << f << "/tmp/uwsgi\";\n"
    << "  scgi_temp_path \"" << f << "/tmp/scgi\";\n"
    << "  default_type application/octet-stream;\n"
    << "  sendfile on;\n"
    << "  tcp_nopush on;\n"
    << "  keepalive_requests 100000;\n"
    << "  server {\n"
    << "    listen 127.0.0.1:" << port << (options.tls.certificate.empty() ? "" : " ssl") << ";\n"
    << "    server_name localhost;\n";
  if (!options.tls.certificate.empty())
    c << "    ssl_certificate \"" << options.tls.certificate.string() << "\";\n"
      << "    ssl_certificate_key \"" << options.tls.key.string() << "\";\n"
      << "    ssl_protocols TLSv1.2 TLSv1.3;\n";
  // An exact "=" location wins over the prefix location below, so a redirect applies even when the
  // root holds a file of that name.
  for (const auto& [from, to] : options.redirects)
    c << "    location = /AssetBundles/" << platform << "/" << from << " { return 302 \"" << to << "\"; }\n";
  // The alias replaces the whole matched prefix, so /AssetBundles/<platform>/a/b is read from
  // <root>/a/b; both sides end in a slash to keep the join right.
  c
      // Only what the root holds, and no link out of it.
      << "    disable_symlinks on;\n"
      << "    location /AssetBundles/" << platform << "/ {\n"
      << "      alias \"" << root.string() << "/\";\n";
  if (options.rateLimit > 0) c << "      limit_rate " << options.rateLimit << ";\n";
  c << "    }\n"
    << "    location / { return 404; }\n"
    << "  }\n"
    << "}\n";
  return c.str();
}

}  // namespace

// A variable that is set but empty counts as unset.
std::string ContentServer::DefaultProgram() {
  if (const char* program = std::getenv("CLIENT_NGINX"); program && *program) return program;
  return "/usr/sbin/nginx";
}

std::string ContentServer::Url() const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

// Empty after Stop, which deletes the log with its folder, so read it while the server is still
// up.
std::string ContentServer::ErrorLog() const {
  return folder_.empty() ? std::string() : ReadTail(folder_ / "error.log");
}

bool ContentServer::Start(const fs::path& bundleRoot, const std::string& platform, Options options) {
  // A repeated Start first ends the server from the previous one.
  Stop();
  error_.clear();
  if (options.program.empty()) options.program = DefaultProgram();
  std::error_code ec;
  if (::access(options.program.c_str(), X_OK) != 0) {
    error_ = "nginx is not available at " + options.program;
    return false;
  }
  // The configuration refuses paths with a symbolic link in them, so the root's own links are
  // resolved here.
  fs::path root = fs::canonical(bundleRoot, ec);
  if (ec || !fs::is_directory(root, ec)) {
    error_ = "content server: no folder " + bundleRoot.string();
    return false;
  }
  const bool tls = !options.tls.certificate.empty();
  bool plainOptions =
      !tls || (SafeInConfig(options.tls.certificate.string()) && SafeInConfig(options.tls.key.string()));
  // The source of a redirect is a single name directly below the platform folder, hence no slash.
  // Empty names and targets fail SafeInConfig.
  for (const auto& [from, to] : options.redirects)
    plainOptions =
        plainOptions && SafeInConfig(from) && SafeInConfig(to) && from.find('/') == std::string::npos;
  if (!SafeInConfig(root.string()) || !PlatformWordIsPlain(platform) || !plainOptions) {
    error_ =
        "content server: the folder, platform word, certificate or a redirect cannot be written into an "
        "nginx "
        "configuration";
    return false;
  }
  tls_ = tls;
  // A failed StartOnce has already cleaned up after itself, so each try begins with a new folder
  // and, unless the port is fixed, a new port. After the last one, error_ keeps that try's reason.
  for (int attempt = 0; attempt < kStartTries; ++attempt) {
    std::uint16_t port = options.port ? options.port : FreeLoopbackPort();
    if (port == 0) {
      error_ = "content server: no free loopback port";
      return false;
    }
    if (StartOnce(root, platform, options, port)) return true;
    // Another process may have taken the port between our look and nginx's bind; a fixed port is not
    // tried again.
    if (options.port) break;
  }
  return false;
}

bool ContentServer::StartOnce(const fs::path& root, const std::string& platform, const Options& options,
                              std::uint16_t port) {
  // mkdtemp overwrites the six X characters in place, so it needs a writable string.
  std::string pattern = (fs::temp_directory_path() / "client-nginx-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    error_ = "content server: cannot make a temporary folder";
    return false;
  }
  // Recorded at once, so that Stop removes the folder on every failure below.
  folder_ = pattern;
  std::error_code ec;
  // nginx creates the last level of its temporary paths, such as tmp/body, but not the parent.
  fs::create_directories(folder_ / "tmp", ec);
  if (!SafeInConfig(folder_.string())) {
    error_ = "content server: the temporary folder's path cannot be written into an nginx configuration";
    Stop();
    return false;
  }
  {
    // The stream's block ends before the spawn, so the file is flushed and closed when nginx reads
    // it.
    std::ofstream conf(folder_ / "nginx.conf", std::ios::binary | std::ios::trunc);
    conf << Config(folder_, root, platform, port, options);
    if (!conf) {
      error_ = "content server: cannot write " + (folder_ / "nginx.conf").string();
      Stop();
      return false;
    }
  }

  const std::string prefix = folder_.string() + "/";
  const std::string conf = (folder_ / "nginx.conf").string();
  const std::string errorLog = (folder_ / "error.log").string();
  const std::string stderrLog = (folder_ / "stderr.log").string();
  // The -e option names the error log for messages that come before the configuration is read.
  std::vector<std::string> args = {options.program, "-p", prefix, "-c", conf, "-e", errorLog};
  std::vector<char*> argv;
  // These pointers refer into args, which must stay unchanged until posix_spawn returns.
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, stderrLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // posix_spawn returns the error number instead of setting errno.
  int spawned = ::posix_spawn(&pid, options.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    error_ = "content server: cannot start " + options.program + ": " + std::strerror(spawned);
    Stop();
    return false;
  }
  pid_ = pid;
  port_ = port;

  const auto deadline = Clock::now() + kStartLimit;
  while (Clock::now() < deadline) {
    int status = 0;
    // Checked before connecting, so a child that dies early, for example because its port is
    // taken, is reported at once instead of after 5 s.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped and its pid may be reused, so Stop must not signal it.
      pid_ = -1;
      // The logs are read before Stop deletes them.
      error_ = "content server: nginx ended at start: " + ReadTail(folder_ / "stderr.log") +
               ReadTail(folder_ / "error.log");
      Stop();
      return false;
    }
    if (Accepts(port_)) return true;
    std::this_thread::sleep_for(kPollStep);
  }
  error_ = "content server: nginx did not accept connections within 5 s";
  Stop();
  return false;
}

// Asks with SIGTERM, waits up to 3 s, then kills. Leaves error_ alone, so callers can set it
// first, and does nothing when called again.
void ContentServer::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + kStopLimit;
    bool reaped = false;
    while (!reaped && Clock::now() < deadline) {
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      // An error other than EINTR, such as ECHILD, means there is no child left to wait for.
      if (done == pid_ || (done < 0 && errno != EINTR))
        reaped = true;
      else
        std::this_thread::sleep_for(kPollStep);
    }
    if (!reaped) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      // SIGKILL cannot be ignored, so this wait has no limit; it repeats only when a signal
      // interrupts it.
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
  }
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
  }
}

}  // namespace devserver
