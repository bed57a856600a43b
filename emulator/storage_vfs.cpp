// The file layer the network store opens its files through: SQLite's own,
// with the log's frames written in one call each. See storage_vfs.h.
#include "storage_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "storage_vfs_internal.h"

namespace {

// Null until network_vfs_name has registered the layer. The forwarding functions below use it
// without a check, since SQLite can reach them only through network_vfs, which is registered after
// this is set.
sqlite3_vfs* base_vfs = nullptr;
sqlite3_vfs network_vfs;

// SQLite hands every call the pointer it gave to vfs_open, so the cast holds only while the
// sqlite3_file part comes first in network_file.
sqlite3_file* base_of(sqlite3_file* file) {
  return reinterpret_cast<network_file*>(file)->base;
}

// A frame header whose database size is not zero ends a transaction.
bool is_commit_frame(const unsigned char* header) {
  // Any nonzero byte is enough, so the number need not be put together: 00 00 01 00 is a database
  // of 256 pages and ends a transaction, 00 00 00 00 does not.
  return (header[4] | header[5] | header[6] | header[7]) != 0;
}

// Writes a waiting frame header out on its own.
int flush(network_file* file) {
  if (file->pending_size == 0) return SQLITE_OK;
  const int size = file->pending_size;
  // Cleared before the write, so a header whose write fails is reported once and not tried again
  // by the next call that flushes.
  file->pending_size = 0;
  return file->base->pMethods->xWrite(file->base, file->pending, size, file->pending_offset);
}

// Called first by the operations that depend on what the file holds or how long it is. On a file
// that is not a log nothing ever waits, and this does nothing.
int flush_file(sqlite3_file* file) {
  return flush(reinterpret_cast<network_file*>(file));
}

int file_close(sqlite3_file* file) {
  auto* ours = reinterpret_cast<network_file*>(file);
  // Database and log point at each other, and SQLite may close either first. The other side must
  // forget this file before its memory goes away.
  if (ours->partner != nullptr) ours->partner->partner = nullptr;
  ours->partner = nullptr;
  if (ours->log_descriptor >= 0) ::close(ours->log_descriptor);
  ours->log_descriptor = -1;
  // A waiting header still needs the base file open. If writing it fails, the base is closed and
  // the buffer freed all the same, and the flush's error is the one returned.
  const int flushed = flush(ours);
  const int closed =
      ours->base->pMethods != nullptr ? ours->base->pMethods->xClose(ours->base) : SQLITE_OK;
  sqlite3_free(ours->joined);
  ours->joined = nullptr;
  return flushed != SQLITE_OK ? flushed : closed;
}

// A header held back is not in the base file yet, so a read without the flush could miss bytes
// SQLite was told are written.
int file_read(sqlite3_file* file, void* buffer, int size, sqlite3_int64 offset) {
  if (const int code = flush_file(file); code != SQLITE_OK) return code;
  return base_of(file)->pMethods->xRead(base_of(file), buffer, size, offset);
}

// The frame that ends a transaction makes it durable: it must not go to a
// log that is gone, where the change would be lost. False (and the log
// marked lost) when it would.
bool commit_may_go_to(network_file* log, const unsigned char* header) {
  // The link is looked up only for a frame that ends a transaction; other frames pass without that
  // cost, as without their commit frame they count for nothing on recovery.
  if (!is_commit_frame(header) || log_still_linked(log)) return true;
  // Marked on the database's file, not the log's, because network_log_lost asks through "main",
  // which leads to the database file.
  if (log->partner != nullptr) log->partner->log_lost = true;
  return false;
}

// SQLite writes a log frame as a 24-byte header and then its page. The header is held in pending
// and goes out together with the page: a header at offset 32 waits, a page of 4096 bytes at 56
// follows it directly, and one write of 4120 bytes at 32 results.
int file_write(sqlite3_file* file, const void* data, int size, sqlite3_int64 offset) {
  auto* ours = reinterpret_cast<network_file*>(file);
  sqlite3_file* base = ours->base;
  if (!ours->log) return base->pMethods->xWrite(base, data, size, offset);
  if (!network_write_work_on()) {
    // Header and page as SQLite writes them, one call each.
    if (size == frame_header_size &&
        !commit_may_go_to(ours, static_cast<const unsigned char*>(data))) {
      return SQLITE_IOERR_WRITE;
    }
    return base->pMethods->xWrite(base, data, size, offset);
  }
  if (ours->pending_size > 0) {
    // Only data that starts right where the header ends belongs to it (32 + 24 = 56 above).
    // Anything else sends the header out alone first and is then handled as a write of its own.
    if (offset == ours->pending_offset + ours->pending_size) {
      if (!commit_may_go_to(ours, ours->pending)) {
        // The refused header is dropped; left waiting, a later read, sync or close would write it
        // to the lost log after all.
        ours->pending_size = 0;
        return SQLITE_IOERR_WRITE;
      }
      const int total = ours->pending_size + size;
      if (total > ours->joined_capacity) {
        auto* grown = static_cast<unsigned char*>(sqlite3_realloc(ours->joined, total));
        // sqlite3_realloc leaves the old block in place when it fails, so joined and its capacity
        // still match and file_close can free it.
        if (grown == nullptr) return SQLITE_NOMEM;
        ours->joined = grown;
        ours->joined_capacity = total;
      }
      std::memcpy(ours->joined, ours->pending, static_cast<size_t>(ours->pending_size));
      std::memcpy(ours->joined + ours->pending_size, data, static_cast<size_t>(size));
      const sqlite3_int64 start = ours->pending_offset;
      // Cleared whether or not the write succeeds: the header is part of the joined block and must
      // not be flushed a second time.
      ours->pending_size = 0;
      return base->pMethods->xWrite(base, ours->joined, total, start);
    }
    if (const int code = flush(ours); code != SQLITE_OK) return code;
  }
  // Success is reported before anything reaches the file, so an error in writing this header shows
  // up in a later call. The size alone tells a frame header; the log's own header is 32 bytes and
  // is written straight through.
  if (size == frame_header_size) {
    std::memcpy(ours->pending, data, frame_header_size);
    ours->pending_size = frame_header_size;
    ours->pending_offset = offset;
    return SQLITE_OK;
  }
  return base->pMethods->xWrite(base, data, size, offset);
}

// Flushed before the cut: a header written afterwards could make the file longer again.
int file_truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (const int code = flush_file(file); code != SQLITE_OK) return code;
  return base_of(file)->pMethods->xTruncate(base_of(file), size);
}

// A sync promises that all earlier writes are durable, the waiting header among them.
int file_sync(sqlite3_file* file, int flags) {
  if (const int code = flush_file(file); code != SQLITE_OK) return code;
  return base_of(file)->pMethods->xSync(base_of(file), flags);
}

int file_size(sqlite3_file* file, sqlite3_int64* size) {
  if (const int code = flush_file(file); code != SQLITE_OK) return code;
  return base_of(file)->pMethods->xFileSize(base_of(file), size);
}

int file_lock(sqlite3_file* file, int level) {
  // The last program to close the network takes the exclusive lock to copy
  // the log into the file and remove it. A log that is not the one the
  // index describes is left as it is, for the next program to recover.
  auto* ours = reinterpret_cast<network_file*>(file);
  if (level == SQLITE_LOCK_EXCLUSIVE && !ours->log && !log_may_be_copied(ours)) {
    // Busy looks to SQLite like another connection still at work, so on closing it skips the
    // copying and leaves the log in place.
    return SQLITE_BUSY;
  }
  return base_of(file)->pMethods->xLock(base_of(file), level);
}

int file_unlock(sqlite3_file* file, int level) {
  return base_of(file)->pMethods->xUnlock(base_of(file), level);
}

int file_check_reserved_lock(sqlite3_file* file, int* reserved) {
  return base_of(file)->pMethods->xCheckReservedLock(base_of(file), reserved);
}

int file_control(sqlite3_file* file, int operation, void* argument) {
  // Answered here without a flush and not passed on, as the operation is this layer's own. The
  // argument must point to an int.
  if (operation == network_log_lost_operation) {
    *static_cast<int*>(argument) = reinterpret_cast<network_file*>(file)->log_lost ? 1 : 0;
    return SQLITE_OK;
  }
  if (const int code = flush_file(file); code != SQLITE_OK) return code;
  return base_of(file)->pMethods->xFileControl(base_of(file), operation, argument);
}

int file_sector_size(sqlite3_file* file) {
  return base_of(file)->pMethods->xSectorSize(base_of(file));
}

int file_device_characteristics(sqlite3_file* file) {
  return base_of(file)->pMethods->xDeviceCharacteristics(base_of(file));
}

int file_shm_map(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
  const int code = base_of(file)->pMethods->xShmMap(base_of(file), region, size, extend, memory);
  // Region 0 starts with the index's header, so only its address is kept. It may be null even on
  // success: with extend 0 SQLite's contract allows a region that does not exist yet.
  if (region == 0 && code == SQLITE_OK) {
    reinterpret_cast<network_file*>(file)->index = static_cast<volatile unsigned char*>(*memory);
  }
  return code;
}

int file_shm_lock(sqlite3_file* file, int offset, int count, int flags) {
  sqlite3_file* base = base_of(file);
  const int code = base->pMethods->xShmLock(base, offset, count, flags);
  // Unlocking, a failed lock and locks over several slots are passed on as they are; the log is
  // checked only once a single slot is held.
  if (code != SQLITE_OK || (flags & SQLITE_SHM_LOCK) == 0 || count != 1) return code;
  const int verdict = check_log_under_lock(reinterpret_cast<network_file*>(file), offset, flags);
  if (verdict != SQLITE_OK) {
    // SQLite takes a failed lock as not held and would never release it, so it is given back here
    // in the mode it was taken: LOCK with SHARED (2 | 4) is undone by UNLOCK with SHARED (1 | 4).
    base->pMethods->xShmLock(
        base, offset, count,
        SQLITE_SHM_UNLOCK | (flags & (SQLITE_SHM_SHARED | SQLITE_SHM_EXCLUSIVE)));
  }
  return verdict;
}

void file_shm_barrier(sqlite3_file* file) {
  base_of(file)->pMethods->xShmBarrier(base_of(file));
}

int file_shm_unmap(sqlite3_file* file, int remove) {
  // Forgotten before the unmapping, after which the address may no longer be read.
  reinterpret_cast<network_file*>(file)->index = nullptr;
  return base_of(file)->pMethods->xShmUnmap(base_of(file), remove);
}

int file_fetch(sqlite3_file* file, sqlite3_int64 offset, int size, void** memory) {
  if (const int code = flush_file(file); code != SQLITE_OK) return code;
  return base_of(file)->pMethods->xFetch(base_of(file), offset, size, memory);
}

int file_unfetch(sqlite3_file* file, sqlite3_int64 offset, void* memory) {
  return base_of(file)->pMethods->xUnfetch(base_of(file), offset, memory);
}

// For base files with shared memory and memory mapping (SQLite's own
// files), and for those without.
const sqlite3_io_methods network_methods = {
    3,
    file_close,
    file_read,
    file_write,
    file_truncate,
    file_sync,
    file_size,
    file_lock,
    file_unlock,
    file_check_reserved_lock,
    file_control,
    file_sector_size,
    file_device_characteristics,
    file_shm_map,
    file_shm_lock,
    file_shm_barrier,
    file_shm_unmap,
    file_fetch,
    file_unfetch,
};

// With version 1 SQLite does not look at the shared memory and mapping entries, so they may be
// null. A base of version 2 gets this table too, since the other one promises xFetch and xUnfetch.
const sqlite3_io_methods plain_network_methods = {
    1,
    file_close,
    file_read,
    file_write,
    file_truncate,
    file_sync,
    file_size,
    file_lock,
    file_unlock,
    file_check_reserved_lock,
    file_control,
    file_sector_size,
    file_device_characteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The memory comes from SQLite with no promise about its contents, so each field is set before the
// base opens. Opening a log also ties it to its database's file, which the commit check and the
// lock checks rely on.
int vfs_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  auto* ours = reinterpret_cast<network_file*>(file);
  ours->file.pMethods = nullptr;
  // The base's own file object lies directly behind ours in the same block; szOsFile in
  // network_vfs_name asks for room for both.
  ours->base = reinterpret_cast<sqlite3_file*>(ours + 1);
  ours->base->pMethods = nullptr;
  ours->log = (flags & SQLITE_OPEN_WAL) != 0;
  ours->pending_size = 0;
  ours->pending_offset = 0;
  ours->joined = nullptr;
  ours->joined_capacity = 0;
  ours->partner = nullptr;
  ours->index = nullptr;
  ours->log_name = nullptr;
  ours->log_descriptor = -1;
  ours->log_lost = false;
  ours->salts_checked = false;
  const int code = base_vfs->xOpen(base_vfs, name, ours->base, flags, out_flags);
  // A base file with methods must be closed through ours, even after a
  // failed open (SQLite's rule for xOpen).
  if (ours->base->pMethods != nullptr) {
    ours->file.pMethods =
        ours->base->pMethods->iVersion >= 3 ? &network_methods : &plain_network_methods;
  }
  if (code == SQLITE_OK && ours->log && name != nullptr) {
    // The database file of a log is a file of ours too: both are opened
    // through this layer.
    auto* database = reinterpret_cast<network_file*>(sqlite3_database_file_object(name));
    if (database != nullptr && database->file.pMethods != nullptr && !database->log) {
      database->partner = ours;
      // What was found out about an earlier log does not hold for the one opened now.
      database->salts_checked = false;
      database->log_lost = false;
      ours->partner = database;
      // Kept without a copy: SQLite keeps the name valid and unchanged until xClose.
      ours->log_name = name;
      // A descriptor of our own on the file as opened, closed in file_close. If it cannot be had
      // it stays -1 and the open still succeeds.
      ours->log_descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
    }
  }
  return code;
}

// This and the functions below hand on base_vfs rather than their first argument, which is
// network_vfs: the base's functions expect their own object with its private data.
int vfs_delete(sqlite3_vfs*, const char* name, int sync_directory) {
  return base_vfs->xDelete(base_vfs, name, sync_directory);
}

int vfs_access(sqlite3_vfs*, const char* name, int flags, int* result) {
  return base_vfs->xAccess(base_vfs, name, flags, result);
}

int vfs_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return base_vfs->xFullPathname(base_vfs, name, size, out);
}

void* vfs_dl_open(sqlite3_vfs*, const char* name) {
  return base_vfs->xDlOpen(base_vfs, name);
}

void vfs_dl_error(sqlite3_vfs*, int size, char* message) {
  base_vfs->xDlError(base_vfs, size, message);
}

void (*vfs_dl_sym(sqlite3_vfs*, void* library, const char* symbol))(void) {
  return base_vfs->xDlSym(base_vfs, library, symbol);
}

void vfs_dl_close(sqlite3_vfs*, void* library) {
  base_vfs->xDlClose(base_vfs, library);
}

int vfs_randomness(sqlite3_vfs*, int size, char* out) {
  return base_vfs->xRandomness(base_vfs, size, out);
}

int vfs_sleep(sqlite3_vfs*, int microseconds) {
  return base_vfs->xSleep(base_vfs, microseconds);
}

int vfs_current_time(sqlite3_vfs*, double* now) {
  return base_vfs->xCurrentTime(base_vfs, now);
}

int vfs_get_last_error(sqlite3_vfs*, int size, char* message) {
  return base_vfs->xGetLastError(base_vfs, size, message);
}

int vfs_current_time_int64(sqlite3_vfs*, sqlite3_int64* now) {
  return base_vfs->xCurrentTimeInt64(base_vfs, now);
}

}  // namespace

bool network_write_work_on() {
  // Read once and kept for the life of the process, so the way of writing cannot change while a
  // header waits. Only the exact value "1" turns the joining off; "0" leaves it on.
  static const bool on = [] {
    const char* plain = std::getenv("NWSIM_STORE_PLAIN_WRITES");
    return plain == nullptr || std::strcmp(plain, "1") != 0;
  }();
  return on;
}

// The first call registers the layer and later ones repeat its outcome, null included. It must
// come before a database is opened under this name.
const char* network_vfs_name() {
  static std::once_flag registered;
  static bool usable = false;
  std::call_once(registered, [] {
    base_vfs = sqlite3_vfs_find(nullptr);
    // Version 2 brought xCurrentTimeInt64, which is forwarded without a check.
    if (base_vfs == nullptr || base_vfs->iVersion < 2) return;
    network_vfs = sqlite3_vfs{};
    network_vfs.iVersion = 2;
    network_vfs.szOsFile = static_cast<int>(sizeof(network_file)) + base_vfs->szOsFile;
    network_vfs.mxPathname = base_vfs->mxPathname;
    network_vfs.zName = "quorvel-network";
    network_vfs.xOpen = vfs_open;
    network_vfs.xDelete = vfs_delete;
    network_vfs.xAccess = vfs_access;
    network_vfs.xFullPathname = vfs_full_pathname;
    network_vfs.xDlOpen = vfs_dl_open;
    network_vfs.xDlError = vfs_dl_error;
    network_vfs.xDlSym = vfs_dl_sym;
    network_vfs.xDlClose = vfs_dl_close;
    network_vfs.xRandomness = vfs_randomness;
    network_vfs.xSleep = vfs_sleep;
    network_vfs.xCurrentTime = vfs_current_time;
    network_vfs.xGetLastError = vfs_get_last_error;
    network_vfs.xCurrentTimeInt64 = vfs_current_time_int64;
    // The 0 keeps SQLite's default as it is: connections that do not ask for this name go on using
    // the base layer.
    usable = sqlite3_vfs_register(&network_vfs, 0) == SQLITE_OK;
  });
  return usable ? network_vfs.zName : nullptr;
}

// False also when the question cannot be put, as with a null db or a file of another layer that
// does not know the operation; only true is a definite answer.
bool network_log_lost(sqlite3* db) {
  int lost = 0;
  if (db == nullptr ||
      sqlite3_file_control(db, "main", network_log_lost_operation, &lost) != SQLITE_OK) {
    return false;
  }
  return lost != 0;
}
