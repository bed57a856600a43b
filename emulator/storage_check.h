// The checks open_network makes before anything uses a file (storage.h):
// the file's header, read without SQLite (a file that is not a network of
// ours must not be touched at all: SQLite would make side files or, for an
// empty file, turn it into a database), and the structure of every table
// and index. Part of the store; nothing outside its files uses it.
#pragma once

#include <string>

#include "storage.h"

// none when path holds a network file of this schema version; otherwise
// the reason, with one line in error. Nothing is written.
store_open_error check_header(const std::string& path, std::string& error);

// True when every page of the file's b-trees is sound (see open_network);
// false with the problem found. Runs in a read transaction of its own.
bool structure_check(network_store& store, std::string& problem);
