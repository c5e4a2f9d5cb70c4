#include "engine/prefs.h"

#include <sqlite3.h>

#include <cmath>
#include <system_error>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/uri.h"

namespace engine {
namespace {

// Far above anything a game keeps here, and well inside SQLite's own limits and int lengths.
constexpr std::size_t kMaxBytes = 64u << 20;

// The value column has no declared type, so SQLite keeps each value with exactly the type it was bound
// with; the type read back tells GetInt, GetFloat and GetString apart.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

bool BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
         SQLITE_OK;
}

bool TooLong(std::string_view key, std::string_view value = {}) {
  if (key.size() <= kMaxBytes && value.size() <= kMaxBytes) return false;
  log::Error("prefs: key or value longer than {} bytes refused", kMaxBytes);
  return true;
}

}  // namespace

Prefs& Prefs::Instance() {
  static Prefs instance{Unopened{}};
  std::filesystem::path wanted;
  if (Engine::HasCurrent()) {
    const std::string& folder = Engine::Current().Application().PersistentDataPath();
    if (!folder.empty()) wanted = std::filesystem::path(folder) / kFileName;
  }
  std::lock_guard lock(instance.mutex_);
  if (!instance.db_ || wanted != instance.path_) instance.Reopen(wanted);
  return instance;
}

Prefs::Prefs(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  Reopen(path);
}

Prefs::~Prefs() {
  Close();
}

void Prefs::Reopen(const std::filesystem::path& path) {
  Close();
  path_ = path;
  persistent_ = false;
  if (path.empty()) {
    log::Warning("prefs: no persistent data folder set; values are kept in memory for this run");
  } else {
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (OpenConnection(path.string())) {
      persistent_ = true;
      return;
    }
  }
  if (!OpenConnection(":memory:")) {
    log::Error("prefs: cannot open an in-memory store");
    return;
  }
  if (path.empty()) return;
  // A store that can be read but not written (a read-only data folder) keeps its values for this run;
  // the player must hear that changes will be lost, rather than find the settings gone.
  if (CopyStored(path)) {
    log::Warning(
        "prefs: cannot write the settings in the data folder {}; the stored ones are read, but changes will "
        "not persist after this run",
        path.parent_path().string());
    return;
  }
  log::Error("prefs: cannot open {}; values are kept in memory for this run", path.string());
}

namespace {

// A URI naming `path` (every byte outside the unreserved set escaped), opened as immutable: a read-only
// folder has no room for the lock and journal files a normal reader would make.
std::string ImmutableUri(const std::filesystem::path& path) {
  return "file:" + PercentEncodePath(path.string()) + "?immutable=1";
}

}  // namespace

bool Prefs::CopyStored(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  sqlite3* stored = nullptr;
  sqlite3_stmt* rows = nullptr;
  bool copied = false;
  if (sqlite3_open_v2(ImmutableUri(path).c_str(), &stored, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
          SQLITE_OK &&
      sqlite3_prepare_v2(stored, "SELECT key, value FROM prefs", -1, &rows, nullptr) == SQLITE_OK) {
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
      if (sqlite3_bind_value(insert_, 2, sqlite3_column_value(rows, 1)) != SQLITE_OK) continue;
      const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
      RunWrite(insert_,
               std::string_view(key ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(rows, 0))),
               "reading the stored settings");
    }
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    copied = step == SQLITE_DONE;
  }
  sqlite3_finalize(rows);
  sqlite3_close(stored);
  return copied;
}

bool Prefs::OpenConnection(const std::string& target) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(target.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    log::Error("prefs: {}", db_ ? sqlite3_errmsg(db_) : "out of memory");
    Close();
    return false;
  }
  if (sqlite3_db_readonly(db_, "main") == 1) {  // opened, but only for reading: writes would all fail
    log::Error("prefs: {} is read-only", target);
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  // WAL with full sync: each commit is on disk when it returns, and a commit costs one sync of the log.
  const char* setup[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSchema};
  for (const char* sql : setup) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      log::Error("prefs: {}: {}", target, sqlite3_errmsg(db_));
      Close();
      return false;
    }
  }
  struct {
    sqlite3_stmt** statement;
    const char* sql;
  } statements[] = {
      {&insert_, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)"},
      {&select_, "SELECT value FROM prefs WHERE key = ?1"},
      {&delete_, "DELETE FROM prefs WHERE key = ?1"},
      {&deleteAll_, "DELETE FROM prefs"},
  };
  for (auto& s : statements) {
    if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.statement, nullptr) != SQLITE_OK) {
      log::Error("prefs: {}: {}", target, sqlite3_errmsg(db_));
      Close();
      return false;
    }
  }
  return true;
}

void Prefs::Close() {
  for (sqlite3_stmt** s : {&insert_, &select_, &delete_, &deleteAll_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void Prefs::RunWrite(sqlite3_stmt* statement, std::string_view key, const char* what) {
  if (!statement) return;
  if (BindText(statement, 1, key) && sqlite3_step(statement) == SQLITE_DONE) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return;
  }
  log::Error("prefs: {} failed: {}", what, sqlite3_errmsg(db_));
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

bool Prefs::Read(std::string_view key) {
  if (!select_) return false;
  sqlite3_reset(select_);
  if (!BindText(select_, 1, key)) return false;
  int result = sqlite3_step(select_);
  if (result == SQLITE_ROW) return true;
  if (result != SQLITE_DONE) log::Error("prefs: read failed: {}", sqlite3_errmsg(db_));
  return false;
}

void Prefs::SetString(std::string_view key, std::string_view value) {
  if (TooLong(key, value)) return;
  std::lock_guard lock(mutex_);
  if (insert_ && BindText(insert_, 2, value)) RunWrite(insert_, key, "SetString");
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
  std::lock_guard lock(mutex_);
  std::string result(defaultValue);
  if (Read(key) && sqlite3_column_type(select_, 0) == SQLITE_TEXT) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
    result.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(select_, 0)));
  }
  if (select_) sqlite3_reset(select_);
  return result;
}

void Prefs::SetInt(std::string_view key, std::int64_t value) {
  if (TooLong(key)) return;
  std::lock_guard lock(mutex_);
  if (insert_ && sqlite3_bind_int64(insert_, 2, value) == SQLITE_OK) RunWrite(insert_, key, "SetInt");
}

std::int64_t Prefs::GetInt(std::string_view key, std::int64_t defaultValue) {
  std::lock_guard lock(mutex_);
  std::int64_t result = defaultValue;
  if (Read(key) && sqlite3_column_type(select_, 0) == SQLITE_INTEGER)
    result = sqlite3_column_int64(select_, 0);
  if (select_) sqlite3_reset(select_);
  return result;
}

void Prefs::SetFloat(std::string_view key, float value) {
  if (TooLong(key)) return;
  if (std::isnan(value)) {  // SQLite would store NaN as NULL, which is no float at all
    log::Error("prefs: SetFloat of NaN refused");
    return;
  }
  std::lock_guard lock(mutex_);
  // A float widens to double exactly, so the value reads back bit for bit.
  if (insert_ && sqlite3_bind_double(insert_, 2, value) == SQLITE_OK) RunWrite(insert_, key, "SetFloat");
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
  std::lock_guard lock(mutex_);
  float result = defaultValue;
  if (Read(key) && sqlite3_column_type(select_, 0) == SQLITE_FLOAT)
    result = static_cast<float>(sqlite3_column_double(select_, 0));
  if (select_) sqlite3_reset(select_);
  return result;
}

bool Prefs::HasKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  bool found = Read(key);
  if (select_) sqlite3_reset(select_);
  return found;
}

void Prefs::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  RunWrite(delete_, key, "DeleteKey");
}

void Prefs::DeleteAll() {
  std::lock_guard lock(mutex_);
  if (!deleteAll_) return;
  if (sqlite3_step(deleteAll_) != SQLITE_DONE) log::Error("prefs: DeleteAll failed: {}", sqlite3_errmsg(db_));
  sqlite3_reset(deleteAll_);
}

void Prefs::Save() {
  std::lock_guard lock(mutex_);
  if (db_ && persistent_)
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

}  // namespace engine
