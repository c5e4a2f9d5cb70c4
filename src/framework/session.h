#pragma once
// The process-wide login and runtime record.
//
// The login handshake and the game-server authentication run on socket worker threads and write the
// text fields and the version there while the main thread reads them, so every field is guarded by the
// record's own lock. The Lua environment is not the record's: script::MainEnv owns it (main_env.h).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "framework/game_url.h"
#include "framework/singleton.h"

namespace script {
class LuaEnv;
}

namespace framework {

class Session : public Singleton<Session> {
 public:
  // The shared secret of the login key exchange (byte text), key of the handshake digests.
  std::string Secret() const;
  void SetSecret(std::string value);
  // The login server's subid (byte text), used by the game-server authentication.
  std::string Subid() const;
  void SetSubid(std::string value);
  // Offered to scripts; no component of the client reads it.
  std::uint32_t PlayerID() const;
  void SetPlayerID(std::uint32_t value);
  // 0 after Init; the authentication counts it up before each use.
  std::uint32_t Version() const;
  void SetVersion(std::uint32_t value);
  // Adds one to Version in one locked step and returns the new value.
  std::uint32_t IncrementVersion();
  // The chosen server set; none until the choice is made.
  std::optional<GameUrl> CurGameUrl() const;
  void SetCurGameUrl(std::optional<GameUrl> value);
  // The chosen game server host.
  std::string GameHost() const;
  void SetGameHost(std::string value);

  // script::MainEnv::Get(), for callers written when the record owned the environment.
  script::LuaEnv& LuaEnv();

 protected:
  void Init() override;

 private:
  friend class Singleton<Session>;
  Session();
  ~Session() override;

  mutable std::mutex mutex_;  // guards every field below
  std::string secret_;
  std::string subid_;
  std::uint32_t playerID_ = 0;
  std::uint32_t version_ = 0;
  std::optional<GameUrl> curGameUrl_;
  std::string gameHost_;
};

}  // namespace framework
