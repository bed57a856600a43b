// Long-name paths of the data files and the 8.3 paths of the client.
//
// After "[L]EnableLongNameSupport" the collector writes every path it could
// convert in its long form (VOL:\Long directory\Long file name) and every
// other path in its 8.3 form, while the client's operations take 8.3 paths.
// These functions find, on the target server, the entry a long-name path
// designates and give its 8.3 path, and never one it may not designate:
// - a path without a backslash right after the colon is an 8.3 path (the
//   long form always has one) and is taken as it is;
// - on a volume with the LONG name space each component of a long-form path
//   is matched against long names only, exactly as written (blanks at either
//   end belong to a long name); a long name is never taken for another
//   entry's 8.3 name ("reportfi.txt" is not REPORTFI.TXT of "Report
//   file.txt");
// - an 8.3 path whose start path began with a backslash looks like the long
//   form, so a component written in upper case that is the long name of one
//   entry and the 8.3 name of another could designate either: such a path is
//   ambiguous and resolves to neither;
// - on a volume without the LONG name space the entries have 8.3 names only,
//   and the components are matched against them.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "client.h"

// What is known of the directories searched so far in a pass: for each 8.3
// directory path, the 8.3 paths of its entries by long name and by 8.3 name
// (upper case).
struct long_path_cache {
  struct listing {
    std::unordered_map<std::string, std::string> by_long_name;
    std::unordered_map<std::string, std::string> by_short_name;
    bool long_name_space = true;  // false: the volume has no LONG name space
  };
  std::unordered_map<std::string, listing> directories;
};

struct short_path {
  bool parent_found = false;  // the directory that holds the entry exists
  bool found = false;         // the entry exists
  bool ambiguous = false;     // the path may designate two entries: neither is taken
  std::string parent;         // 8.3 path of that directory, when parent_found
  std::string path;           // 8.3 path of the entry, when found
  std::string name;           // the entry's own name as the path gives it
};

// True when path has the long form: a backslash right after its colon.
bool is_long_form(std::string_view path);

// The 8.3 path of the entry that a long-form path (VOL:\A\B) designates on
// the server of connection; the directory searches go through the
// workstation's file system on the primary connection, which is that
// server's. The volume root (VOL:\) is found as "VOL:" with no parent.
short_path find_short_path(nw_connection connection, long_path_cache& cache,
                           std::string_view long_path);

// Forgets what is known of the directory at parent (an 8.3 path), after an
// entry was created in it.
void forget_directory(long_path_cache& cache, std::string_view parent);

// The 8.3 path of the entry called name in the 8.3 directory path parent.
std::string join_path(std::string_view parent, std::string_view name);
