// The file layer (an SQLite VFS) the network store opens its files
// through: SQLite's own, except that each frame the log (the -wal file)
// gets, a 24-byte header and the page behind it, is written in one call
// instead of two. A change of a few pages makes half as many system calls;
// what reaches the file, and when, is the same.
#pragma once

// The layer's name for sqlite3_open_v2, registered on first use; null when
// it cannot be had (SQLite's own layer is used then).
const char* network_vfs_name();
