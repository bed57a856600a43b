// The file layer the network store opens its files through: SQLite's own,
// with the log's frames written in one call each. See storage_vfs.h.
#include "storage_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// The size of a log frame's header (SQLite's WAL format).
constexpr int frame_header_size = 24;
// The log file's own header; its salts (bytes 16 to 23) are those of every
// frame in it, and the shared index names them too.
constexpr int log_header_size = 32;
constexpr int log_salt_offset = 16;
// The shared index's header (SQLite's wal-index format, first copy): set up
// (byte 12), the last valid frame (bytes 16 to 19, native order), and the
// salts of the log it describes (bytes 32 to 39).
constexpr int index_init_offset = 12;
constexpr int index_last_frame_offset = 16;
constexpr int index_salt_offset = 32;
constexpr int salt_size = 8;
// The shared locks of the log (SQLite's WAL locking): the write lock, the
// checkpoint lock, the recovery lock, and the readers' slots from 3 on
// (slot 3 reads the database file only).
constexpr int write_lock = 0;
constexpr int checkpoint_lock = 1;
constexpr int recovery_lock = 2;
constexpr int first_log_reader_lock = 4;

sqlite3_vfs* base_vfs = nullptr;
sqlite3_vfs network_vfs;

// A file of ours: the base layer's file follows it in the same memory. A
// frame header written to the log waits in pending until the page behind
// it comes, and both go to the base layer as one write.
//
// A database file and its log know each other, so that the log can be
// checked against the name it was opened by and against the shared index
// that every program using the network reads: a log that was removed or
// replaced under the program is one whose changes would be lost (see
// storage_vfs.h).
struct network_file {
  sqlite3_file file;  // first: SQLite sees this
  sqlite3_file* base;
  bool log;
  int pending_size;
  sqlite3_int64 pending_offset;
  unsigned char pending[frame_header_size];
  unsigned char* joined;  // header and page, for the joined write
  int joined_capacity;
  // A database file: its log while open, and the shared index's first
  // region while mapped. A log: its database file, its name (SQLite keeps
  // the text until the file is closed), and a descriptor of its own on the
  // file the name led to when it was opened.
  network_file* partner;
  volatile unsigned char* index;
  const char* log_name;
  int log_descriptor;
  // A database file: its log was found removed or replaced, and the salts
  // last found the same in the index and in the log.
  bool log_lost;
  bool salts_checked;
  unsigned char checked_salts[salt_size];
};

sqlite3_file* base_of(sqlite3_file* file) {
  return reinterpret_cast<network_file*>(file)->base;
}

// The log file is still reachable by a name: a removed log (or one a rename
// put another file in the place of) has no link left, and a change written
// to it would go when the program ends.
bool log_still_linked(const network_file* log) {
  if (log == nullptr || log->log_descriptor < 0) return true;
  struct stat info {};
  if (::fstat(log->log_descriptor, &info) != 0) return true;  // cannot tell
  return info.st_nlink > 0;
}

// The log of database is the one the shared index describes: the index
// names no frame, or the log's header carries the index's salts. Another
// program that made a new log after this one was removed writes there, and
// frames read or copied from this one would be the wrong pages.
bool log_matches_index(network_file* database) {
  network_file* log = database->partner;
  volatile unsigned char* index = database->index;
  if (log == nullptr || index == nullptr || index[index_init_offset] == 0) return true;
  unsigned char last_frame[4];
  unsigned char salts[salt_size];
  for (int at = 0; at < 4; ++at) last_frame[at] = index[index_last_frame_offset + at];
  for (int at = 0; at < salt_size; ++at) salts[at] = index[index_salt_offset + at];
  uint32_t frames = 0;
  std::memcpy(&frames, last_frame, sizeof frames);
  if (frames == 0) return true;
  // The salts change with every restart of the log, and a log's header
  // changes only with them: once the two agreed, they agree while the
  // index keeps those salts.
  if (database->salts_checked && std::memcmp(salts, database->checked_salts, salt_size) == 0) {
    return true;
  }
  unsigned char header[log_header_size];
  if (log->base->pMethods->xRead(log->base, header, log_header_size, 0) != SQLITE_OK ||
      std::memcmp(header + log_salt_offset, salts, salt_size) != 0) {
    return false;
  }
  std::memcpy(database->checked_salts, salts, salt_size);
  database->salts_checked = true;
  return true;
}

// The file at the log's name is not this program's log but carries the
// salts the index names: a copy of the log put in its place, which other
// programs may have gone on writing to. This program's log must then not
// be copied into the network: the frames the index names last are not in
// it.
bool named_log_carries_index_salts(network_file* database) {
  network_file* log = database->partner;
  volatile unsigned char* index = database->index;
  if (log == nullptr || log->log_name == nullptr || index == nullptr) return false;
  const int named = ::open(log->log_name, O_RDONLY | O_CLOEXEC);
  if (named < 0) return false;
  unsigned char header[log_header_size];
  const bool read = ::pread(named, header, log_header_size, 0) == log_header_size;
  ::close(named);
  if (!read) return false;
  for (int at = 0; at < salt_size; ++at) {
    if (header[log_salt_offset + at] != index[index_salt_offset + at]) return false;
  }
  return true;
}

// The log may be copied into the network (a checkpoint, or the last
// program's copy at its end): it is the one the index describes, and when
// no name leads to it any more, no copy of it stands in its place for
// others to have written to. A log merely removed is copied, so what this
// program confirmed before the removal is kept.
bool log_may_be_copied(network_file* database) {
  if (!log_matches_index(database)) return false;
  if (log_still_linked(database->partner)) return true;
  return !named_log_carries_index_salts(database);
}

// A frame header whose database size is not zero ends a transaction.
bool is_commit_frame(const unsigned char* header) {
  return (header[4] | header[5] | header[6] | header[7]) != 0;
}

// Writes a waiting frame header out on its own.
int flush(network_file* file) {
  if (file->pending_size == 0) return SQLITE_OK;
  const int size = file->pending_size;
  file->pending_size = 0;
  return file->base->pMethods->xWrite(file->base, file->pending, size, file->pending_offset);
}

int flush_file(sqlite3_file* file) {
  return flush(reinterpret_cast<network_file*>(file));
}

int file_close(sqlite3_file* file) {
  auto* ours = reinterpret_cast<network_file*>(file);
  if (ours->partner != nullptr) ours->partner->partner = nullptr;
  ours->partner = nullptr;
  if (ours->log_descriptor >= 0) ::close(ours->log_descriptor);
  ours->log_descriptor = -1;
  const int flushed = flush(ours);
  const int closed =
      ours->base->pMethods != nullptr ? ours->base->pMethods->xClose(ours->base) : SQLITE_OK;
  sqlite3_free(ours->joined);
  ours->joined = nullptr;
  return flushed != SQLITE_OK ? flushed : closed;
}

int file_read(sqlite3_file* file, void* buffer, int size, sqlite3_int64 offset) {
  if (const int code = flush_file(file); code != SQLITE_OK) return code;
  return base_of(file)->pMethods->xRead(base_of(file), buffer, size, offset);
}

int file_write(sqlite3_file* file, const void* data, int size, sqlite3_int64 offset) {
  auto* ours = reinterpret_cast<network_file*>(file);
  sqlite3_file* base = ours->base;
  if (!ours->log) return base->pMethods->xWrite(base, data, size, offset);
  if (ours->pending_size > 0) {
    if (offset == ours->pending_offset + ours->pending_size) {
      // The frame that ends a transaction makes it durable: it must not go
      // to a log that is gone, where the change would be lost.
      if (is_commit_frame(ours->pending) && !log_still_linked(ours)) {
        ours->pending_size = 0;
        if (ours->partner != nullptr) ours->partner->log_lost = true;
        return SQLITE_IOERR_WRITE;
      }
      const int total = ours->pending_size + size;
      if (total > ours->joined_capacity) {
        auto* grown = static_cast<unsigned char*>(sqlite3_realloc(ours->joined, total));
        if (grown == nullptr) return SQLITE_NOMEM;
        ours->joined = grown;
        ours->joined_capacity = total;
      }
      std::memcpy(ours->joined, ours->pending, static_cast<size_t>(ours->pending_size));
      std::memcpy(ours->joined + ours->pending_size, data, static_cast<size_t>(size));
      const sqlite3_int64 start = ours->pending_offset;
      ours->pending_size = 0;
      return base->pMethods->xWrite(base, ours->joined, total, start);
    }
    if (const int code = flush(ours); code != SQLITE_OK) return code;
  }
  if (size == frame_header_size) {
    std::memcpy(ours->pending, data, frame_header_size);
    ours->pending_size = frame_header_size;
    ours->pending_offset = offset;
    return SQLITE_OK;
  }
  return base->pMethods->xWrite(base, data, size, offset);
}

int file_truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (const int code = flush_file(file); code != SQLITE_OK) return code;
  return base_of(file)->pMethods->xTruncate(base_of(file), size);
}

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
  if (region == 0 && code == SQLITE_OK) {
    reinterpret_cast<network_file*>(file)->index = static_cast<volatile unsigned char*>(*memory);
  }
  return code;
}

// Whether the log may be used under the lock just taken. Readers of the
// log's frames and writers need the log the index describes, and none of
// them goes on once a change was refused for a lost log (the refused
// change's frames may stand in this program's log where others' are
// meant). A recovery rebuilds the index from this program's log, so it
// needs the log still in place. A checkpoint copies frames into the file:
// one that may not only waits for the next.
int check_log_under_lock(network_file* database, int offset, int flags) {
  const bool exclusive = (flags & SQLITE_SHM_EXCLUSIVE) != 0;
  if (offset == checkpoint_lock && exclusive) {
    return log_may_be_copied(database) ? SQLITE_OK : SQLITE_BUSY;
  }
  bool usable = true;
  if (offset == recovery_lock && exclusive) {
    usable = !database->log_lost && log_still_linked(database->partner);
  } else if ((offset == write_lock && exclusive) ||
             (offset >= first_log_reader_lock && !exclusive)) {
    usable = !database->log_lost && log_matches_index(database);
  }
  if (usable) return SQLITE_OK;
  database->log_lost = true;
  return SQLITE_IOERR_LOCK;
}

int file_shm_lock(sqlite3_file* file, int offset, int count, int flags) {
  sqlite3_file* base = base_of(file);
  const int code = base->pMethods->xShmLock(base, offset, count, flags);
  if (code != SQLITE_OK || (flags & SQLITE_SHM_LOCK) == 0 || count != 1) return code;
  const int verdict = check_log_under_lock(reinterpret_cast<network_file*>(file), offset, flags);
  if (verdict != SQLITE_OK) {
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

int vfs_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  auto* ours = reinterpret_cast<network_file*>(file);
  ours->file.pMethods = nullptr;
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
      database->salts_checked = false;
      database->log_lost = false;
      ours->partner = database;
      ours->log_name = name;
      ours->log_descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
    }
  }
  return code;
}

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

const char* network_vfs_name() {
  static std::once_flag registered;
  static bool usable = false;
  std::call_once(registered, [] {
    base_vfs = sqlite3_vfs_find(nullptr);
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
    usable = sqlite3_vfs_register(&network_vfs, 0) == SQLITE_OK;
  });
  return usable ? network_vfs.zName : nullptr;
}

bool network_log_lost(sqlite3* db) {
  int lost = 0;
  if (db == nullptr ||
      sqlite3_file_control(db, "main", network_log_lost_operation, &lost) != SQLITE_OK) {
    return false;
  }
  return lost != 0;
}
