/*
 * Guards each access to the login record with one mutex, so socket threads can write while the
 * main thread reads. Getters return copies, which stay valid after the lock is released. The mutex
 * is not recursive, so code holding it must not call another locking method of the record.
 */
#include "framework/session.h"

#include "engine/log.h"
#include "script/main_env.h"

namespace framework {

Session::Session() = default;
Session::~Session() = default;

void Session::Init() {
  Singleton::Init();
  std::lock_guard lock(mutex_);
  // Only the version is reset here; the other fields are left as they are.
  version_ = 0;
}

std::string Session::Secret() const {
  std::lock_guard lock(mutex_);
  return secret_;
}
void Session::SetSecret(std::string value) {
  std::lock_guard lock(mutex_);
  secret_ = std::move(value);
}

std::string Session::Subid() const {
  std::lock_guard lock(mutex_);
  return subid_;
}
void Session::SetSubid(std::string value) {
  std::lock_guard lock(mutex_);
  subid_ = std::move(value);
}

std::uint32_t Session::PlayerID() const {
  std::lock_guard lock(mutex_);
  return playerID_;
}
void Session::SetPlayerID(std::uint32_t value) {
  std::lock_guard lock(mutex_);
  playerID_ = value;
}

std::uint32_t Session::Version() const {
  std::lock_guard lock(mutex_);
  return version_;
}
void Session::SetVersion(std::uint32_t value) {
  std::lock_guard lock(mutex_);
  version_ = value;
}
// Calling Version and then SetVersion would take the lock twice, and two threads could both turn 4
// into 5.
std::uint32_t Session::IncrementVersion() {
  std::lock_guard lock(mutex_);
  return ++version_;
}

std::optional<GameUrl> Session::CurGameUrl() const {
  std::lock_guard lock(mutex_);
  return curGameUrl_;
}
void Session::SetCurGameUrl(std::optional<GameUrl> value) {
  std::lock_guard lock(mutex_);
  curGameUrl_ = std::move(value);
}

std::string Session::GameHost() const {
  std::lock_guard lock(mutex_);
  return gameHost_;
}
void Session::SetGameHost(std::string value) {
  std::lock_guard lock(mutex_);
  gameHost_ = std::move(value);
}

// Takes no lock, because the environment is not one of the guarded fields.
script::LuaEnv& Session::LuaEnv() {
  return script::MainEnv::Get();
}

}  // namespace framework
