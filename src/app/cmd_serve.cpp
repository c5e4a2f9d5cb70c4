// `client serve`: runs the substitute account, login and game servers on loopback ports and prints what
// they saw, for trying the client (or another client) by hand. The account service's private key goes to
// a PEM file for the client's rsaPrivateKeyFile setting. With --content-root, real nginx serves that
// bundle root as the content server, and the version record's CdnUrl names it. Stops on Ctrl-C, or
// after --seconds.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command.h"
#include "devserver/account_server.h"
#include "devserver/content_server.h"
#include "devserver/game_server.h"
#include "devserver/login_registry.h"
#include "devserver/login_server.h"

namespace app {
namespace {

// Shared between the signal handler and the wait loop in Serve. It is atomic because a signal can
// interrupt the loop at any instruction.
std::atomic<bool> stopRequested{false};

// Only stores the flag: printing, locking a mutex or stopping a server is not allowed inside a
// signal handler. The real shutdown happens in Serve once its loop sees the flag.
extern "C" void OnStopSignal(int) {
  stopRequested = true;
}

struct ServeOptions {
  int loginPort = 0;
  int gamePort = 0;
  double seconds = 0;  // 0: until interrupted
  bool crlf = false;
  bool oneByte = false;
  int delayMs = 0;
  std::size_t closeAfter = 0;
  std::vector<std::string> errorReplies;  // "module:message:code"
  std::string authReply;
  std::string authPush;  // "module:message:text"
  int accountPort = 0;
  std::string accountKey;  // where the private key PEM goes; empty: a file in the temporary folder
  bool accountOneSend = false;
  std::string versionCode = "200";
  std::string accountCode = "200";
  std::string rootVersion = "0.0.0.12";
  std::string cdnUrl = "http://127.0.0.1";
  std::string contentRoot;  // a bundle root served by nginx; empty: no content server
  bool tls = false;         // the content server speaks https, with a certificate made for the run
  std::string platform = "Android";
};

// The final %c catches leftovers: "3:7:12" converts three values and is accepted, while "3:7:12x"
// converts four and is refused. The upper bounds let Serve cast to 16 bits without losing
// anything.
bool ParseErrorReply(const std::string& text, int& moduleID, int& msgID, int& code) {
  char tail = 0;
  return std::sscanf(text.c_str(), "%d:%d:%d%c", &moduleID, &msgID, &code, &tail) == 3 && moduleID >= 0 &&
         moduleID <= 0xFFFF && msgID >= 0 && msgID <= 0xFFFF && code > 0 && code <= 0xFFFF;
}

// "module:message:text", the text being everything after the second colon (it may hold colons).
bool ParseAuthPush(const std::string& option, int& moduleID, int& msgID, std::string& text) {
  int consumed = 0;
  if (std::sscanf(option.c_str(), "%d:%d:%n", &moduleID, &msgID, &consumed) != 2 || consumed == 0)
    return false;
  text = option.substr(static_cast<std::size_t>(consumed));
  return moduleID >= 0 && moduleID <= 0xFFFF && msgID >= 0 && msgID <= 0xFFFF;
}

// The key folder serve made for itself, removed when serve ends (also on Ctrl-C and SIGTERM, which end
// the wait below): no private key is left behind in the temporary folder.
class OwnKeyFolder {
 public:
  OwnKeyFolder() = default;
  OwnKeyFolder(const OwnKeyFolder&) = delete;
  OwnKeyFolder& operator=(const OwnKeyFolder&) = delete;
  ~OwnKeyFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Makes a fresh folder of our own, so that no one else's file or link sits at the key's path.
  bool Make() {
    std::string folder = (std::filesystem::temp_directory_path() / "vellandor-account-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return false;
    path_ = folder;
    return true;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

int Serve(const ServeOptions& options) {
  // Before anything is made, so that a stop at any time ends in the same clean-up.
  stopRequested = false;
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::mutex printMutex;
  auto print = [&printMutex](const std::string& line) {
    std::lock_guard lock(printMutex);
    std::cout << line << std::endl;
  };

  auto registry = std::make_shared<devserver::LoginRegistry>();
  devserver::LoginServer::Options loginOptions;
  if (options.crlf) loginOptions.lineEnd = "\r\n";
  devserver::LoginServer login(registry, loginOptions);
  devserver::GameServer game(registry);
  devserver::AccountServer account({.oneSend = options.accountOneSend,
                                    .versionCode = options.versionCode,
                                    .accountCode = options.accountCode});
  login.Log().SetEcho(print);
  game.Log().SetEcho(print);
  account.Log().SetEcho(print);
  for (auto* faults : {&login.GetFaults(), &game.GetFaults(), &account.GetFaults()}) {
    faults->oneByteChunks = options.oneByte;
    faults->delayMs = options.delayMs;
    faults->closeAfterBytes = options.closeAfter;
  }
  for (const auto& text : options.errorReplies) {
    int moduleID = 0, msgID = 0, code = 0;
    if (!ParseErrorReply(text, moduleID, msgID, code)) {
      std::cerr << "serve: --error-reply wants module:message:code with a non-zero code, got " << text
                << "\n";
      return 2;
    }
    game.SetErrorReply(static_cast<std::uint16_t>(moduleID), static_cast<std::uint16_t>(msgID),
                       static_cast<std::uint16_t>(code));
  }
  if (!options.authReply.empty()) game.SetAuthReply(options.authReply);
  if (!options.authPush.empty()) {
    int moduleID = 0, msgID = 0;
    std::string text;
    if (!ParseAuthPush(options.authPush, moduleID, msgID, text)) {
      std::cerr << "serve: --push-after-auth wants module:message:text, got " << options.authPush << "\n";
      return 2;
    }
    game.SetAuthPush(static_cast<std::uint16_t>(moduleID), static_cast<std::uint16_t>(msgID), text);
  }

  if (!login.Start(static_cast<std::uint16_t>(options.loginPort)) ||
      !game.Start(static_cast<std::uint16_t>(options.gamePort)) ||
      !account.Start(static_cast<std::uint16_t>(options.accountPort))) {
    return 1;
  }
  std::string keyFile = options.accountKey;
  OwnKeyFolder keyFolder;
  if (keyFile.empty()) {
    if (!keyFolder.Make()) {
      std::cerr << "serve: cannot make a key folder in " << std::filesystem::temp_directory_path().string()
                << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    keyFile = keyFolder.Path() + "/account-client.pem";
  }
  if (!account.WritePrivateKeyPem(keyFile)) {
    std::cerr << "serve: cannot write the account key file " << keyFile << ": " << std::strerror(errno)
              << "\n";
    return 1;
  }
  devserver::ContentServer content;
  std::string cdnUrl = options.cdnUrl;
  if (!options.contentRoot.empty()) {
    devserver::ContentServer::Options contentOptions;
    std::string certificateNote;
    if (options.tls) {
      // Beside the account key, in the folder the run owns; the client trusts it through caFile.
      std::string problem;
      if (!devserver::MakeCertificate(std::filesystem::path(keyFile).parent_path(), "content-server", {},
                                      contentOptions.tls, problem)) {
        std::cerr << "serve: cannot make the content server's certificate: " << problem << "\n";
        return 1;
      }
      certificateNote = ", certificate " + contentOptions.tls.certificate.string();
    }
    if (!content.Start(options.contentRoot, options.platform, contentOptions)) {
      std::cerr << "serve: " << content.Error() << "\n";
      return 1;
    }
    cdnUrl = content.Url();
    print("serve: content server " + cdnUrl + " serving " + options.contentRoot + " as /AssetBundles/" +
          options.platform + "/" + certificateNote);
  } else if (options.tls) {
    std::cerr << "serve: --tls needs --content-root\n";
    return 2;
  }
  account.SetVersionInfo(devserver::AccountServer::MakeVersionInfo(
      options.rootVersion, "127.0.0.1", login.Port(), "127.0.0.1", game.Port(), cdnUrl));
  print("serve: login server 127.0.0.1:" + std::to_string(login.Port()) +
        ", game server 127.0.0.1:" + std::to_string(game.Port()));
  print("serve: account service 127.0.0.1:" + std::to_string(account.Port()) + ", private key " + keyFile);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
  while (!stopRequested && (options.seconds <= 0 || std::chrono::steady_clock::now() < deadline)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  login.Stop();
  game.Stop();
  account.Stop();
  content.Stop();
  print("serve: stopped");
  return 0;
}

CommandRunner MakeServe(CLI::App& command) {
  auto options = std::make_shared<ServeOptions>();
  command
      .add_option("--login-port", options->loginPort, "Loopback port of the login server (0: any free one)")
      ->check(WholeRange(0, 65535));
  command.add_option("--game-port", options->gamePort, "Loopback port of the game server (0: any free one)")
      ->check(WholeRange(0, 65535));
  command.add_option("--seconds", options->seconds, "Stop after this many seconds (0: on Ctrl-C)")
      ->check(NumberRange(0, 86400));
  command.add_flag("--crlf", options->crlf,
                   "Login server ends its lines with CR LF (the client cannot log in)");
  command.add_flag("--one-byte", options->oneByte, "Write every send one byte at a time");
  command.add_option("--delay-ms", options->delayMs, "Wait this long before every write")
      ->check(WholeRange(0, 60000));
  command
      .add_option("--close-after", options->closeAfter, "Close each connection after this many bytes sent")
      ->check(WholeRange(0, 1000000000));
  command.add_option("--error-reply", options->errorReplies,
                     "Answer requests of module:message with this error code (module:message:code)");
  command.add_option("--auth-reply", options->authReply, "Reply text of an accepted authentication");
  command.add_option("--push-after-auth", options->authPush,
                     "MODULE:MESSAGE:TEXT pushed to every connection right after its authentication");
  command
      .add_option("--account-port", options->accountPort,
                  "Loopback port of the account service (0: any free one)")
      ->check(WholeRange(0, 65535));
  command.add_option("--account-key", options->accountKey,
                     "Write the account service's private key (PEM) here (default: a temporary file)");
  command.add_flag("--account-one-send", options->accountOneSend,
                   "Account service sends all reply lines at once");
  command.add_option("--version-code", options->versionCode,
                     "Status of the version reply (not 200: refused)");
  command.add_option("--account-code", options->accountCode, "Status of the account replies");
  command.add_option("--root-version", options->rootVersion, "root_version_id of the version record");
  command.add_option("--cdn-url", options->cdnUrl, "CdnUrl of the version record's server set");
  command.add_option("--content-root", options->contentRoot,
                     "Serve this bundle root with nginx as the content server (its URL becomes the CdnUrl)");
  command.add_flag("--tls", options->tls,
                   "The content server speaks https, with a certificate made for the run (its file is "
                   "printed: the client's caFile)");
  command.add_option("--platform", options->platform, "Platform word of the served bundle root");
  return [options] { return Serve(*options); };
}

// Its constructor runs during static initialisation, so the command is already listed when main
// asks for it.
const CommandRegistration registration{
    "serve", "Run the substitute account, login and game servers on loopback", &MakeServe};

}  // namespace
}  // namespace app
