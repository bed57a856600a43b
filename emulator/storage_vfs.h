// The file layer (an SQLite VFS) the network store opens its files
// through: SQLite's own, except that each frame the log (the -wal file)
// gets, a 24-byte header and the page behind it, is written in one call
// instead of two. A change of a few pages makes half as many writes; what
// reaches the file, and when, is the same. Part of the store: used by one
// thread at a time per connection, as SQLite's own layer is.
//
// It also refuses to let a program go on with a log (the -wal file) that
// was removed or replaced while the program had the network open, which
// SQLite alone does not notice: such a program would confirm changes into
// a file that disappears with it, copy stale frames into the network at
// its end, and remove the log another program made meanwhile. So
//   - a change is refused when the frame that would end it goes to a log
//     that no name leads to any more;
//   - reading the log's frames, and writing, are refused while the log is
//     not the one the shared index describes (another program made a new
//     one after the removal, or the index names frames the log lacks);
//   - a checkpoint waits, and the last program to close leaves the log and
//     the index for the next program to recover, when the log is not the
//     one the index describes.
// A refusal is an I/O error of SQLite, and network_log_lost then says why.
// Each change costs one fstat of the log; reads cost nothing more unless
// another program restarted the log.
#pragma once

struct sqlite3;

// The store's write work: the frames joined here, and the log's early
// writeback (storage.cpp). On, unless the environment variable
// NWSIM_STORE_PLAIN_WRITES is 1, with which bench/run measures what it
// gains; the log's checks stay on either way. Read once per process.
bool network_write_work_on();

// The layer's name for sqlite3_open_v2, registered on first use; null when
// it cannot be had (SQLite's own layer is used then).
const char* network_vfs_name();

// The file-control operation network_log_lost asks the database file.
constexpr int network_log_lost_operation = 0x4E570001;

// True once the connection's log was found removed or replaced (see above).
bool network_log_lost(sqlite3* db);
