// Opening, creating and installing network files, the damage check, the
// log's checkpoints, and the statement cache. See storage.h.
#include "storage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "schema.h"
#include "storage_internal.h"
#include "storage_vfs.h"

namespace {

constexpr int busy_timeout_ms = 10000;
constexpr int network_page_size = 2048;

bool file_exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

bool file_has_bytes(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the network at path cannot be written, or empty when it can: the file
// itself, and its folder (where SQLite makes the log and the shared index
// beside it), unless both of those stand there already and can be written.
// error_number is the system's code for the file's own reason, else 0.
std::string unwritable_reason(const std::string& path, int& error_number) {
  error_number = 0;
  if (::access(path.c_str(), W_OK) != 0) {
    error_number = errno;
    return std::strerror(errno);
  }
  if (::access(folder_of(path).c_str(), W_OK) == 0) return {};
  const std::string folder_error = std::strerror(errno);
  if (::access((path + "-wal").c_str(), W_OK) == 0 &&
      ::access((path + "-shm").c_str(), W_OK) == 0) {
    return {};
  }
  return "its folder cannot be written: " + folder_error;
}

// The name that opens path as a file nothing can change (SQLite's URI with
// immutable=1): read without locks, without the log and without side files.
std::string immutable_name(const std::string& path) {
  static const char digits[] = "0123456789ABCDEF";
  std::string name = path.starts_with('/') ? "file://" : "file:";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || std::strchr("/._~-", c) != nullptr) {
      name += c;
    } else {
      name += '%';
      name += digits[byte >> 4];
      name += digits[byte & 0x0F];
    }
  }
  return name + "?immutable=1";
}

void remove_side_files(const std::string& path) {
  std::remove((path + "-wal").c_str());
  std::remove((path + "-shm").c_str());
  std::remove((path + "-journal").c_str());
}

uint32_t big_endian_at(const unsigned char* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

// Looks at the file's header without letting SQLite near it: a file that is
// not a database of ours must not be touched at all (SQLite would create
// side files or, for an empty file, turn it into a database).
store_open_error check_header(const std::string& path, std::string& error) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      error = "network file " + path + " does not exist";
      return store_open_error::missing;
    }
    error = "network file " + path + " cannot be read: " + std::strerror(errno);
    return store_open_error::io;
  }
  if (!S_ISREG(info.st_mode)) {
    error = path + " is not a network file (not a regular file)";
    return store_open_error::foreign;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "network file " + path + " cannot be read: " + std::strerror(errno);
    return store_open_error::io;
  }
  unsigned char header[100] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  const auto got = file.gcount();
  static const char magic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
  if (got < static_cast<std::streamsize>(sizeof header) ||
      std::memcmp(header, magic, sizeof magic) != 0) {
    error = path + " is not a network file";
    return store_open_error::foreign;
  }
  if (static_cast<int32_t>(big_endian_at(header + 68)) != network_application_id) {
    error = path + " is not a network file (an SQLite database of something else)";
    return store_open_error::foreign;
  }
  const auto version = static_cast<int32_t>(big_endian_at(header + 60));
  if (version != network_schema_version) {
    error = "network file " + path + " has schema version " + std::to_string(version) +
            ", expected " + std::to_string(network_schema_version);
    return store_open_error::other_version;
  }
  return store_open_error::none;
}

bool set_connection_pragmas(network_store& store) {
  sqlite3_busy_timeout(store.db, busy_timeout_ms);
  return store_exec(store, "PRAGMA foreign_keys = ON") &&
         store_exec(store, "PRAGMA synchronous = NORMAL") &&
         store_exec(store, "PRAGMA cache_size = -16384");
}

// Checkpoints come every 10,000 pages of log (about 40 MB) instead of
// SQLite's 1,000: each one waits for the log and then the file to reach the
// disk, and fewer, larger ones wait less in all and write a page changed
// many times once. Commits stay unsynced between checkpoints (synchronous
// NORMAL): a killed program loses nothing, an operating-system crash may
// lose the changes since the last checkpoint. Every 1,024 pages the log's
// writing to the disk is started (not waited for), so the checkpoint's wait
// for the log is short: the disk works while the program goes on.
constexpr int checkpoint_pages = 10000;
constexpr int writeback_pages = 1024;

void start_log_writeback(network_store& store) {
  const std::string log = store.path + "-wal";
  struct stat named;
  struct stat opened;
  if (store.log_descriptor >= 0 &&
      (::stat(log.c_str(), &named) != 0 || ::fstat(store.log_descriptor, &opened) != 0 ||
       named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)) {
    ::close(store.log_descriptor);  // the log was removed or made anew since
    store.log_descriptor = -1;
  }
  if (store.log_descriptor < 0) store.log_descriptor = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
  if (store.log_descriptor >= 0) {
    ::sync_file_range(store.log_descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
}

// SQLite's hook after each commit, in place of its own checkpointing one.
int after_commit_to_log(void* data, sqlite3* db, const char* name, int pages) {
  auto* store = static_cast<network_store*>(data);
  if (pages >= checkpoint_pages) {
    sqlite3_wal_checkpoint(db, name);  // as SQLite's own hook does
    store->log_pages_started = 0;
    return SQLITE_OK;
  }
  if (pages < store->log_pages_started) store->log_pages_started = 0;  // the log restarted
  if (pages - store->log_pages_started >= writeback_pages) {
    start_log_writeback(*store);
    store->log_pages_started = pages;
  }
  return SQLITE_OK;
}

// The open that meets a log removed or replaced under another program.
std::string log_lost_error(const std::string& path) {
  return "network file " + path + " cannot be used now: its log file " + path +
         "-wal was removed or replaced while another program had the network open";
}

std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// The first row of a check statement: "ok" (or, for the counting walks,
// any number) when sound. False with the problem found.
bool check_passes(network_store& store, const char* sql, bool counting, std::string& problem) {
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(store.db, sql, -1, &check, nullptr) != SQLITE_OK) {
    problem = store_error(store);
    sqlite3_finalize(check);
    return false;
  }
  const int row = sqlite3_step(check);
  bool sound = false;
  if (row == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(check, 0);
    problem = text == nullptr ? "unreadable" : reinterpret_cast<const char*>(text);
    sound = counting || problem == "ok";
  } else {
    problem = store_error(store);
  }
  sqlite3_finalize(check);
  if (!sound) problem = one_line(problem);
  return sound;
}

// What open_network checks before anything uses the file (see storage.h).
// Counting a table's rows visits every page of its b-tree, interior and
// leaf, and SQLite checks each page's header, cell pointers and, with
// cell_size_check, the cells' sizes as it loads it: a page overwritten,
// missing or beyond the end of a cut file fails there. An index is walked
// by a scan forced onto it (a bare count(*) would count the smallest index
// of the table instead, whatever INDEXED BY says). The row-by-row checks
// of quick_check cost several times more on the volume-sized tables and
// are kept for the small ones.
bool structure_check(network_store& store, std::string& problem) {
  static const char* const walks[] = {
      "SELECT count(*) FROM entry NOT INDEXED",
      "SELECT count(*) FROM entry INDEXED BY entry_by_parent WHERE 1",
      "SELECT count(*) FROM entry INDEXED BY entry_by_dos_name WHERE 1",
      "SELECT count(*) FROM entry INDEXED BY entry_by_long_name WHERE 1",
      "SELECT count(*) FROM trustee NOT INDEXED",
      "SELECT count(*) FROM trustee INDEXED BY sqlite_autoindex_trustee_1 WHERE 1",
      "SELECT count(*) FROM trustee INDEXED BY sqlite_autoindex_trustee_2 WHERE 1",
  };
  static const char* const checks[] = {
      "PRAGMA quick_check(workstation)", "PRAGMA quick_check(server)",
      "PRAGMA quick_check(volume)",      "PRAGMA quick_check(object)",
      "PRAGMA quick_check(object_id)",   "PRAGMA quick_check(fault)",
  };
  if (!store_exec(store, "PRAGMA cell_size_check = ON") || !store_exec(store, "BEGIN")) {
    problem = store_error(store);
    return false;
  }
  bool sound = true;
  for (const char* sql : checks) {
    if (sound) sound = check_passes(store, sql, false, problem);
  }
  for (const char* sql : walks) {
    if (sound) sound = check_passes(store, sql, true, problem);
  }
  store_exec(store, sound ? "COMMIT" : "ROLLBACK");
  // The extra checks slow every page load; the reads that follow have
  // found any damage they could find.
  store_exec(store, "PRAGMA cell_size_check = OFF");
  return sound;
}

}  // namespace

std::string default_network_path() {
  const char* network = std::getenv("NWSIM_NETWORK");
  if (network != nullptr && *network != '\0') return network;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return ".nwsim/network.db";
  return std::string(home) + "/.nwsim/network.db";
}

network_store::~network_store() {
  for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
  statements.clear();
  if (db != nullptr) sqlite3_close_v2(db);
  db = nullptr;
  if (log_descriptor >= 0) ::close(log_descriptor);
  log_descriptor = -1;
  if (!install_path.empty()) {
    // A new network that was never installed: nothing of it may remain.
    std::remove(path.c_str());
    remove_side_files(path);
  }
}

void network_store_deleter::operator()(network_store* store) const {
  delete store;
}

network_handle open_network(std::string_view path_view, std::string& error, store_open_error* kind,
                            store_access access) {
  const std::string path(path_view);
  store_open_error result = check_header(path, error);
  if (kind != nullptr) *kind = result;
  if (result != store_open_error::none) return nullptr;

  int unwritable_error = 0;
  const std::string unwritable = unwritable_reason(path, unwritable_error);
  if (!unwritable.empty() && access == store_access::change) {
    error = "network file " + path + " is read-only (" + unwritable + ")";
    if (kind != nullptr) *kind = store_open_error::read_only;
    return nullptr;
  }
  const bool reading_only = !unwritable.empty();
  const bool log_waiting = file_has_bytes(path + "-wal");
  // Nothing can change the file: read it as it stands. Anything else may
  // be changed by a program that can write it, and is read through the
  // log and the shared index as SQLite's read-only access does.
  bool as_it_stands =
      reading_only && !log_waiting && (unwritable_error == EROFS || unwritable_error == EPERM);

  network_handle store;
  for (;;) {
    store.reset(new network_store);
    store->path = path;
    store->read_only = reading_only;
    store->read_only_reason = unwritable;
    const std::string name = as_it_stands ? immutable_name(path) : path;
    const int flags = (reading_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | (as_it_stands ? SQLITE_OPEN_URI : 0);
    if (sqlite3_open_v2(name.c_str(), &store->db, flags, network_vfs_name()) != SQLITE_OK) {
      error = "network file " + path + " cannot be opened: " + store_error(*store);
      if (kind != nullptr) *kind = store_open_error::io;
      return nullptr;
    }
    sqlite3_extended_result_codes(store->db, 1);
    // Other programs may be writing: wait for them before any read.
    sqlite3_busy_timeout(store->db, busy_timeout_ms);
    // Reading the schema and the workstation record finds a damaged file.
    sqlite3_stmt* check = nullptr;
    int code = sqlite3_prepare_v2(store->db, "SELECT client_loaded FROM workstation WHERE id = 1",
                                  -1, &check, nullptr);
    int row = SQLITE_ERROR;
    if (code == SQLITE_OK) row = sqlite3_step(check);
    sqlite3_finalize(check);
    if (code == SQLITE_OK && row == SQLITE_ROW) break;
    const int primary = sqlite3_errcode(store->db) & 0xFF;
    if (reading_only && (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY)) {
      // The shared index can be neither found nor made beside the file.
      // Without a log there is nothing it would add: read the file alone.
      if (!as_it_stands && !log_waiting) {
        as_it_stands = true;
        continue;
      }
      error = "network file " + path + " is read-only (" + unwritable + "), and its log " + path +
              "-wal cannot be read without writing beside it";
      if (kind != nullptr) *kind = store_open_error::read_only;
    } else if (network_log_lost(store->db)) {
      error = log_lost_error(path);
      if (kind != nullptr) *kind = store_open_error::log_lost;
    } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
      error = "network file " + path + " is locked by another program";
      if (kind != nullptr) *kind = store_open_error::io;
    } else {
      error = "network file " + path + " is damaged: " +
              (code == SQLITE_OK && row == SQLITE_DONE ? std::string("no workstation record")
                                                       : store_error(*store));
      if (kind != nullptr) *kind = store_open_error::corrupt;
    }
    return nullptr;
  }
  // Pages nothing above reads yet may be damaged too: check the structure
  // of the whole file before anything uses it.
  std::string damage;
  if (!structure_check(*store, damage)) {
    const bool lost = network_log_lost(store->db);
    error = lost ? log_lost_error(path) : "network file " + path + " is damaged: " + damage;
    if (kind != nullptr) *kind = lost ? store_open_error::log_lost : store_open_error::corrupt;
    return nullptr;
  }
  if (!set_connection_pragmas(*store) ||
      (!reading_only && !store_exec(*store, "PRAGMA journal_mode = WAL"))) {
    error = "network file " + path + " cannot be used: " + store_error(*store);
    if (kind != nullptr) *kind = store_open_error::io;
    return nullptr;
  }
  watch_commits(*store);
  sqlite3_wal_hook(store->db, after_commit_to_log, store.get());
  return store;
}

network_handle create_network(std::string_view path_view, bool replace, std::string& error) {
  const std::string path(path_view);
  if (!replace && file_exists(path)) {
    error = "network file " + path + " already exists";
    return nullptr;
  }
  static std::atomic<unsigned> counter{0};
  const std::string temporary =
      path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  std::remove(temporary.c_str());
  remove_side_files(temporary);

  network_handle store(new network_store);
  store->path = temporary;
  store->install_path = path;
  store->replace_existing = replace;
  if (sqlite3_open_v2(temporary.c_str(), &store->db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      network_vfs_name()) != SQLITE_OK) {
    error = "network file " + path + " cannot be created: " + store_error(*store);
    return nullptr;
  }
  sqlite3_extended_result_codes(store->db, 1);
  // Pages of 2 KiB: a change rewrites whole pages in the log, a trustee
  // added three of them, and half the page is half the bytes every change
  // sends to the disk; reads of the store cost the same. (The page size is
  // the file's own: networks made before keep theirs.)
  const std::string identity =
      "PRAGMA page_size = " + std::to_string(network_page_size) +
      "; PRAGMA application_id = " + std::to_string(network_application_id) +
      "; PRAGMA user_version = " + std::to_string(network_schema_version);
  // The identity and the schema go into the main file before WAL is on, so
  // the header that check_header reads always carries them.
  if (!set_connection_pragmas(*store) || !store_exec(*store, identity.c_str()) ||
      !store_exec(*store, "BEGIN") || !store_exec(*store, network_schema_sql) ||
      !store_exec(*store, "COMMIT") || !store_exec(*store, "PRAGMA journal_mode = WAL")) {
    error = "network file " + path + " cannot be created: " + store_error(*store);
    return nullptr;
  }
  watch_commits(*store);
  sqlite3_wal_hook(store->db, after_commit_to_log, store.get());
  return store;
}

bool install_network(network_handle& store, std::string& error) {
  if (!store) {
    error = "no network is open";
    return false;
  }
  const std::string temporary = store->path;
  const std::string target = store->install_path;
  const bool replace = store->replace_existing;
  const bool created = !target.empty();
  if (created) {
    // Fold the WAL into the file so that the file alone is the network.
    store_exec(*store, "PRAGMA wal_checkpoint(TRUNCATE)");
  }
  for (auto& [sql, statement] : store->statements) sqlite3_finalize(statement);
  store->statements.clear();
  const int closed = sqlite3_close(store->db);
  store->db = nullptr;
  if (!created) {
    store.reset();
    if (closed != SQLITE_OK) {
      error = "network file could not be closed cleanly";
      return false;
    }
    return true;
  }
  bool ok = closed == SQLITE_OK && !file_exists(temporary + "-wal");
  if (!ok) {
    error = "network file " + target + " could not be written completely";
  } else if (replace) {
    // Side files of the replaced network must not be applied to the new one.
    remove_side_files(target);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
      error = "network file " + target + " cannot be replaced: " + std::strerror(errno);
      ok = false;
    }
  } else if (::link(temporary.c_str(), target.c_str()) == 0) {
    std::remove(temporary.c_str());
  } else if (errno == EEXIST) {
    error = "network file " + target + " already exists";
    ok = false;
  } else if (file_exists(target)) {
    error = "network file " + target + " already exists";
    ok = false;
  } else if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    error = "network file " + target + " cannot be written: " + std::strerror(errno);
    ok = false;
  }
  if (ok) store->install_path.clear();  // keeps the destructor from deleting it
  store.reset();
  return ok;
}

// ---- statements ------------------------------------------------------------------

sqlite3_stmt* store_statement(network_store& store, const char* sql) {
  // The view held after a change of the store's own gets its read
  // transaction at the first statement that needs one.
  if (store.snapshot_held && !store.snapshot_open && !store.snapshot_beginning &&
      sqlite3_get_autocommit(store.db) != 0) {
    if (!begin_snapshot_reads(store)) store.snapshot_held = false;
  }
  auto found = store.statements.find(sql);
  if (found != store.statements.end()) return found->second;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(store.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  store.statements.emplace(sql, statement);
  return statement;
}

statement_use::~statement_use() {
  if (statement != nullptr) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
}

void bind_int(sqlite3_stmt* statement, int index, int64_t value) {
  sqlite3_bind_int64(statement, index, value);
}

void bind_text(sqlite3_stmt* statement, int index, std::string_view value) {
  sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                    SQLITE_TRANSIENT);
}

void bind_null(sqlite3_stmt* statement, int index) {
  sqlite3_bind_null(statement, index);
}

int64_t column_int(sqlite3_stmt* statement, int index) {
  return sqlite3_column_int64(statement, index);
}

std::string column_text(sqlite3_stmt* statement, int index) {
  const auto* text = sqlite3_column_text(statement, index);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(statement, index)));
}

bool column_is_null(sqlite3_stmt* statement, int index) {
  return sqlite3_column_type(statement, index) == SQLITE_NULL;
}

int step(sqlite3_stmt* statement) {
  const int code = sqlite3_step(statement);
  if (code == SQLITE_ROW) return 1;
  if (code == SQLITE_DONE) return 0;
  return -1;
}

bool store_exec(network_store& store, const char* sql) {
  return sqlite3_exec(store.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string store_error(network_store& store) {
  if (store.db == nullptr) return "out of memory";
  if (store.read_only_refused) {
    store.read_only_refused = false;
    return "the network is read-only (" + store.read_only_reason + ")";
  }
  if (network_log_lost(store.db)) {
    return "its log file " + store.path +
           "-wal was removed or replaced while the network was open; nothing more is written";
  }
  return one_line(sqlite3_errmsg(store.db));
}
