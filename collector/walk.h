// The walk of the directory tree below the start path, and the collector's
// two steps that it calls for every directory and every plain file.
//
// The walk keeps one directory search per level of recursion and nothing
// else, so its memory does not grow with the size of the volume.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client.h"
#include "run_state.h"

// Attribute bits of the walk's searches: hidden and system entries are
// visited like any other, and the directory search adds directories.
constexpr uint16_t search_hidden_system = 0x06;
constexpr uint16_t search_directories = 0x10;

using directory_step = void (*)(collector_run& run, const std::string& dir);
using file_step = void (*)(collector_run& run, const std::string& dir, const find_record& found);

// Visits dir (a directory path ending with a backslash): the directory step
// for dir, the file step for every match of pattern with the hidden/system
// bits of attributes (0x06), then every subdirectory found with the same
// bits, depth first, in the server's search order ("." and ".." are
// skipped). Returns the number of files met in the whole tree.
//
// A directory whose search path (dir plus "*.*") would pass the client's
// path limit is not entered: it is reported once, on the console and in the
// report, and counted as a directory scan error. A search that fails with
// anything but "no more entries" is reported and counted the same way.
int32_t walk_tree(collector_run& run, std::string& dir, std::string_view pattern,
                  uint16_t attributes, directory_step on_directory, file_step on_file);

// The directory step: counts the directory (with scan_dirs), makes it the
// item, runs the owner/IRM scan (with -o or -i) and the trustee scan (unless
// -t). A pending abort (Ctrl-C, SIGTERM) ends the run here, between items.
void per_directory_step(collector_run& run, const std::string& dir);

// The file step (nothing with -xF): makes dir + name the item, echoes it in
// debug mode, runs the owner/IRM scan and the trustee scan. A file whose
// path would pass 255 characters is reported and counted as a file scan
// error instead. A pending abort ends the run here.
void per_file_step(collector_run& run, const std::string& dir, const find_record& found);
