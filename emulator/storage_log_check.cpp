// The layer's checks of the log: whether the log a program has open is
// still the network's, so that no change goes into a log that was removed
// or replaced under it. See storage_vfs.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "storage_vfs_internal.h"

namespace {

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

}  // namespace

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
