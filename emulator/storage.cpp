// Opening, creating and installing network files, and the log's
// checkpoints. See storage.h; the checks made on opening are in
// storage_check.cpp.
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

#include "schema.h"
#include "storage_check.h"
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

// Checkpoints come every 10,000 pages of log (about 20 MB with the 2 KiB
// pages of a new network) instead of SQLite's 1,000: each one waits for the
// log and then the file to reach the disk, and fewer, larger ones wait less
// in all and write a page changed many times once. Commits stay unsynced
// between checkpoints (synchronous NORMAL): a killed program loses nothing,
// an operating-system crash may lose the changes since the last checkpoint.
// Every 1,024 pages the log's writing to the disk is started (not waited
// for), so the checkpoint's wait for the log is short: the disk works while
// the program goes on. bench/run shows what that gains (network_write_work_on).
constexpr int checkpoint_pages = 10000;
constexpr int writeback_pages = 1024;

void start_log_writeback(network_store& store) {
  const std::string log = store.path() + "-wal";
  int& descriptor = store_internals::log_descriptor(store);
  struct stat named;
  struct stat opened;
  if (descriptor >= 0 && (::stat(log.c_str(), &named) != 0 || ::fstat(descriptor, &opened) != 0 ||
                          named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)) {
    ::close(descriptor);  // the log was removed or made anew since
    descriptor = -1;
  }
  if (descriptor < 0) descriptor = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
  // Only a start: a failure here leaves the writing to the checkpoint.
  if (descriptor >= 0) ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// SQLite's hook after each commit, in place of its own checkpointing one.
int after_commit_to_log(void* data, sqlite3* db, const char* name, int pages) {
  auto& store = *static_cast<network_store*>(data);
  int& started = store_internals::log_pages_started(store);
  if (pages >= checkpoint_pages) {
    // As SQLite's own hook does: a checkpoint that cannot run now (a
    // reader in the way) is tried again at the next commit.
    sqlite3_wal_checkpoint(db, name);
    started = 0;
    return SQLITE_OK;
  }
  if (pages < started) started = 0;  // the log restarted
  if (network_write_work_on() && pages - started >= writeback_pages) {
    start_log_writeback(store);
    started = pages;
  }
  return SQLITE_OK;
}

bool set_connection_pragmas(network_store& store) {
  sqlite3* db = store_internals::db(store);
  return sqlite3_busy_timeout(db, busy_timeout_ms) == SQLITE_OK &&
         store_exec(store, "PRAGMA foreign_keys = ON") &&
         store_exec(store, "PRAGMA synchronous = NORMAL") &&
         store_exec(store, "PRAGMA cache_size = -16384");
}

// The open that meets a log removed or replaced under another program.
std::string log_lost_error(const std::string& path) {
  return "network file " + path + " cannot be used now: its log file " + path +
         "-wal was removed or replaced while another program had the network open";
}

// How the file is to be opened, and what one attempt came to.
struct open_plan {
  std::string path;
  bool reading_only = false;
  std::string unwritable;  // why it cannot be written
  bool log_waiting = false;
  bool as_it_stands = false;
};
enum class attempt { opened, again_as_it_stands, failed };

// One attempt at opening the file as the plan says: the connection, and a
// read of the schema and the workstation record, which finds a damaged file.
attempt open_connection(const open_plan& plan, network_handle& store, std::string& error,
                        store_open_error& kind) {
  store = store_internals::make();
  store_internals::path(*store) = plan.path;
  if (plan.reading_only) store_internals::set_read_only(*store, plan.unwritable);
  const std::string& path = plan.path;
  const std::string name = plan.as_it_stands ? immutable_name(path) : path;
  const int flags = (plan.reading_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                    SQLITE_OPEN_NOMUTEX | (plan.as_it_stands ? SQLITE_OPEN_URI : 0);
  sqlite3*& db = store_internals::db(*store);
  // Other programs may be writing: wait for them before any read.
  if (sqlite3_open_v2(name.c_str(), &db, flags, network_vfs_name()) != SQLITE_OK ||
      sqlite3_extended_result_codes(db, 1) != SQLITE_OK ||
      sqlite3_busy_timeout(db, busy_timeout_ms) != SQLITE_OK) {
    error = "network file " + path + " cannot be opened: " + store_error(*store);
    kind = store_open_error::io;
    return attempt::failed;
  }
  sqlite3_stmt* check = nullptr;
  const int code = sqlite3_prepare_v2(db, "SELECT client_loaded FROM workstation WHERE id = 1", -1,
                                      &check, nullptr);
  int row = SQLITE_ERROR;
  if (code == SQLITE_OK) row = sqlite3_step(check);
  sqlite3_finalize(check);
  if (code == SQLITE_OK && row == SQLITE_ROW) return attempt::opened;
  const int primary = sqlite3_errcode(db) & 0xFF;
  if (plan.reading_only && (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY)) {
    // The shared index can be neither found nor made beside the file.
    // Without a log there is nothing it would add: read the file alone.
    if (!plan.as_it_stands && !plan.log_waiting) return attempt::again_as_it_stands;
    error = "network file " + path + " is read-only (" + plan.unwritable + "), and its log " +
            path + "-wal cannot be read without writing beside it";
    kind = store_open_error::read_only;
  } else if (network_log_lost(db)) {
    error = log_lost_error(path);
    kind = store_open_error::log_lost;
  } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    error = "network file " + path + " is locked by another program";
    kind = store_open_error::io;
  } else {
    error = "network file " + path + " is damaged: " +
            (code == SQLITE_OK && row == SQLITE_DONE ? std::string("no workstation record")
                                                     : store_error(*store));
    kind = store_open_error::corrupt;
  }
  return attempt::failed;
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
  rollback_outer();
  store_internals::finalize_statements(*this);
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
  if (log_descriptor_ >= 0) ::close(log_descriptor_);
  log_descriptor_ = -1;
  if (!install_path_.empty()) {
    // A new network that was never installed: nothing of it may remain.
    std::remove(path_.c_str());
    remove_side_files(path_);
  }
}

void network_store_deleter::operator()(network_store* store) const {
  delete store;
}

network_handle open_network(std::string_view path_view, std::string& error, store_open_error* kind,
                            store_access access) {
  store_open_error ignored = store_open_error::none;
  store_open_error& why = kind != nullptr ? *kind : ignored;
  open_plan plan;
  plan.path = std::string(path_view);
  const std::string& path = plan.path;
  why = check_header(path, error);
  if (why != store_open_error::none) return nullptr;

  int unwritable_error = 0;
  plan.unwritable = unwritable_reason(path, unwritable_error);
  if (!plan.unwritable.empty() && access == store_access::change) {
    error = "network file " + path + " is read-only (" + plan.unwritable + ")";
    why = store_open_error::read_only;
    return nullptr;
  }
  plan.reading_only = !plan.unwritable.empty();
  plan.log_waiting = file_has_bytes(path + "-wal");
  // Nothing can change the file: read it as it stands. Anything else may
  // be changed by a program that can write it, and is read through the
  // log and the shared index as SQLite's read-only access does.
  plan.as_it_stands = plan.reading_only && !plan.log_waiting &&
                      (unwritable_error == EROFS || unwritable_error == EPERM);

  network_handle store;
  attempt outcome = open_connection(plan, store, error, why);
  if (outcome == attempt::again_as_it_stands) {
    plan.as_it_stands = true;
    outcome = open_connection(plan, store, error, why);
  }
  if (outcome != attempt::opened) return nullptr;
  // Pages nothing above reads yet may be damaged too: check the structure
  // of the whole file before anything uses it.
  std::string damage;
  if (!structure_check(*store, damage)) {
    const bool lost = network_log_lost(store_internals::db(*store));
    error = lost ? log_lost_error(path) : "network file " + path + " is damaged: " + damage;
    why = lost ? store_open_error::log_lost : store_open_error::corrupt;
    return nullptr;
  }
  if (!set_connection_pragmas(*store) ||
      (!plan.reading_only && !store_exec(*store, "PRAGMA journal_mode = WAL"))) {
    error = "network file " + path + " cannot be used: " + store_error(*store);
    why = store_open_error::io;
    return nullptr;
  }
  store_internals::watch_commits(*store);
  sqlite3_wal_hook(store_internals::db(*store), after_commit_to_log, store.get());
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

  network_handle store = store_internals::make();
  store_internals::path(*store) = temporary;
  store_internals::install_path(*store) = path;
  store_internals::replace_existing(*store) = replace;
  sqlite3*& db = store_internals::db(*store);
  if (sqlite3_open_v2(temporary.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      network_vfs_name()) != SQLITE_OK ||
      sqlite3_extended_result_codes(db, 1) != SQLITE_OK) {
    error = "network file " + path + " cannot be created: " + store_error(*store);
    return nullptr;
  }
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
  store_internals::watch_commits(*store);
  sqlite3_wal_hook(store_internals::db(*store), after_commit_to_log, store.get());
  return store;
}

bool install_network(network_handle& store, std::string& error) {
  if (!store) {
    error = "no network is open";
    return false;
  }
  store->rollback_outer();
  const std::string temporary = store->path();
  const std::string target = store_internals::install_path(*store);
  const bool replace = store_internals::replace_existing(*store);
  const bool created = !target.empty();
  // Fold the WAL into the file so that the file alone is the network; a
  // checkpoint that fails leaves the log, which the check below finds.
  const bool folded = !created || store_exec(*store, "PRAGMA wal_checkpoint(TRUNCATE)");
  store_internals::finalize_statements(*store);
  sqlite3*& db = store_internals::db(*store);
  const int closed = sqlite3_close(db);
  db = nullptr;
  if (!created) {
    store.reset();
    if (closed != SQLITE_OK) {
      error = "network file could not be closed cleanly";
      return false;
    }
    return true;
  }
  bool ok = folded && closed == SQLITE_OK && !file_exists(temporary + "-wal");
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
  if (ok) store_internals::install_path(*store).clear();  // keeps the destructor from deleting it
  store.reset();
  return ok;
}
