#pragma once
// A substitute content server: real nginx serving a bundle root folder over HTTP on a free loopback
// port, so the client fetches its archives from the same kind of static file server a CDN is; with a
// certificate (devserver/certificate.h) over HTTPS.
//
// Every file of the root is at "/AssetBundles/<platform word>/<name>" under Url(), which is what the
// client takes as a server set's CdnUrl. nginx runs in the foreground as our own child, one process, with
// its configuration, pid file, logs and temporary folders in a folder of its own made for this server and
// removed by Stop; it is stopped by its pid, never by name. Where nginx is missing or cannot start, Start
// is false and Error() says why (tests skip with that reason).

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "devserver/certificate.h"

namespace devserver {

class ContentServer {
 public:
  // Where the program is looked for when `program` is left empty: $CLIENT_NGINX, then /usr/sbin/nginx.
  static std::string DefaultProgram();

  struct Options {
    std::string program;     // empty: DefaultProgram()
    std::uint16_t port = 0;  // 0: a free one
    // Bytes per second for every answer (nginx's limit_rate); 0: no limit. A slow server for timing.
    std::size_t rateLimit = 0;
    // With a certificate and its key, the server speaks HTTPS only (nginx's TLS module).
    CertificateFiles tls;
    // Answers of 302 to another address: a path under the platform folder ("moved") and the Location.
    std::vector<std::pair<std::string, std::string>> redirects;
  };

  ContentServer() = default;
  ~ContentServer() { Stop(); }
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Serves `bundleRoot` (a folder) as the files of `platform`. Waits (at most a few seconds) until nginx
  // accepts connections. False, with Error(), when the folder is missing or nginx does not come up.
  bool Start(const std::filesystem::path& bundleRoot, const std::string& platform, Options options);
  bool Start(const std::filesystem::path& bundleRoot, const std::string& platform) {
    return Start(bundleRoot, platform, Options{});
  }
  // Stops nginx (SIGTERM, then SIGKILL after a bounded wait), reaps it and removes its folder.
  void Stop();

  bool Running() const { return pid_ > 0; }
  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:<port>" (https with a certificate): the CdnUrl of this server.
  std::string Url() const;
  const std::string& Error() const { return error_; }
  // nginx's error log so far (bounded), for a test's failure message.
  std::string ErrorLog() const;

 private:
  bool StartOnce(const std::filesystem::path& bundleRoot, const std::string& platform, const Options& options,
                 std::uint16_t port);

  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::filesystem::path folder_;  // configuration, pid, logs and temporary paths
  std::string error_;
  bool tls_ = false;
};

}  // namespace devserver
