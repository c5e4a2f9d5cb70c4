#pragma once
// The persistent key-value store: text, integer and float values under text keys, kept in an SQLite file
// of the persistent data folder ("prefs.sqlite").
//
// Each value keeps the type it was written with: GetInt of a key holding text (or a float) gives the
// default, as does any read of a missing key. Every Set and Delete is its own committed transaction, so a
// value is on disk when the call returns and a crash loses nothing; Save() exists for callers written
// against stores that batch, and only checkpoints the journal. Keys and values are passed to SQLite as
// bound parameters, never as SQL text, because scripts choose them.
//
// A store that cannot open its file for writing keeps values in memory for the rest of the run and
// leaves the file as it was. When the file can still be read (a read-only data folder) its values are
// read into memory and a warning naming the folder says that changes will not persist; otherwise (a
// file that is not a database, a folder that cannot be made) an error says the values live in memory.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Prefs {
 public:
  static constexpr std::string_view kFileName = "prefs.sqlite";

  // The process-wide store in the current engine's persistent data folder. When that folder changes (a
  // new data folder from the command line, a test's temporary folder) the store is reopened there. With
  // no folder set the values live in memory only (a warning says so once).
  static Prefs& Instance();

  // Opens (creating when missing) the store file at `path`; the folder is created when needed.
  explicit Prefs(const std::filesystem::path& path);
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  void SetString(std::string_view key, std::string_view value);
  std::string GetString(std::string_view key, std::string_view defaultValue = {});
  void SetInt(std::string_view key, std::int64_t value);
  std::int64_t GetInt(std::string_view key, std::int64_t defaultValue = 0);
  void SetFloat(std::string_view key, float value);
  float GetFloat(std::string_view key, float defaultValue = 0.0f);

  bool HasKey(std::string_view key);
  void DeleteKey(std::string_view key);
  void DeleteAll();
  void Save();

  const std::filesystem::path& Path() const { return path_; }
  // False when the file could not be opened for writing and values are kept in memory.
  bool Persistent() const { return persistent_; }

 private:
  struct Unopened {};
  explicit Prefs(Unopened) {}
  // Closes whatever is open and opens `path` (empty: memory only). Called with mutex_ held.
  void Reopen(const std::filesystem::path& path);
  bool OpenConnection(const std::string& target);
  // Copies every value of the store file at `path`, opened read-only, into the open connection; false
  // when it is no readable store.
  bool CopyStored(const std::filesystem::path& path);
  void Close();
  // Runs a prepared write with `key` (and the value already bound at index 2); logs failures.
  void RunWrite(sqlite3_stmt* statement, std::string_view key, const char* what);
  // Steps the read statement for `key`; true when a row is there (its value is column 0).
  bool Read(std::string_view key);

  std::filesystem::path path_;
  bool persistent_ = false;
  std::mutex mutex_;  // guards the connection and its statements: Instance() is reachable from anywhere
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
};

}  // namespace engine
