// What the store's file layer shares between its two files (storage_vfs.cpp,
// the layer; storage_log_check.cpp, the checks of the log): the layer's
// file and the offsets of SQLite's WAL and wal-index formats it reads. Part
// of the store; nothing outside those files uses it.
#pragma once

#include <sqlite3.h>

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

// The log file is still reachable by a name (see storage_log_check.cpp).
bool log_still_linked(const network_file* log);
// The log of database is the one the shared index describes.
bool log_matches_index(network_file* database);
// The log may be copied into the network (a checkpoint, the last close).
bool log_may_be_copied(network_file* database);
// Whether the log may be used under the shared lock just taken at offset:
// SQLITE_OK, SQLITE_BUSY (a checkpoint waits) or SQLITE_IOERR_LOCK.
int check_log_under_lock(network_file* database, int offset, int flags);
