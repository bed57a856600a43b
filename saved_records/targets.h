// Where a record's path leads on the target server, and whether it is
// there: the path the client operations take, found through the long-name
// listings when the save has long names, and the existence tests a restore
// makes of it (a temporary handle for a directory, an open for reading of a
// file through the workstation's file system on the primary connection).
#pragma once

#include <string>
#include <string_view>

#include "client.h"
#include "long_paths.h"

// Where a record's path leads: the path the client operations take, split
// into the parent directory and the entry's name there (at the last '\', or
// at the last ':' which the parent keeps).
struct record_target {
  bool found = true;            // false: long-name resolution found no such entry
  bool parent_found = true;     // false: not even the entry's directory
  bool ambiguous = false;       // the long-name path may designate two entries
  bool listing_failed = false;  // a directory on the way could not be listed
  // Not found: the completion code the search of its directory ended with
  // (never 0); listing_failed: the code of the failure.
  nw_code code = nw_success;
  std::string listed_directory;  // listing_failed: the 8.3 path of that directory
  std::string path;
  std::string parent;
  std::string name;
};

// Splits a path at its last '\' or, failing that, its last ':'; false when it
// holds neither.
bool split_path(std::string_view path, std::string& parent, std::string& name);

// The target of a record path on the server of connection: the path itself,
// or with long names (resolver not null) and a path of the long form the
// 8.3 path of the entry it designates. trailing: the blanks the path line
// ended with, which the reader trimmed; the last long name of the path is
// matched with them first (see long_paths.h).
record_target resolve_target(nw_connection connection, long_path_resolver* resolver,
                             std::string_view path, std::string_view trailing = {});

// The existence test of a directory record's target: a temporary handle for
// its path, released at once. allocated is the completion code of the request
// (for a target the long-name resolution did not find, the code its
// directory's search ended with), released that of the release, 0 when
// nothing was allocated.
struct directory_test {
  nw_code allocated = nw_success;
  nw_code released = nw_success;
};
directory_test test_directory(nw_connection connection, const record_target& target);

// The existence test of a file record's target: 0 when the file opens for
// reading on the primary connection (the target server's), otherwise the
// code of the open, or for a target the long-name resolution did not find
// the code its directory's search ended with.
int test_file(const record_target& target);

// Search attributes that find hidden and system entries too: a save holds
// them like any other.
constexpr uint16_t hidden_and_system = 0x06;

// The search attributes with which a record's entry is read from its
// directory: directories too (0x10) for a directory record.
uint16_t entry_attributes(bool is_directory);

// The entry information of target's entry, read in the directory of handle
// (its parent) with NWScanDirEntryInfo from the start. With long names an
// entry the resolution did not find is not searched for by its long name
// among 8.3 names: nothing matches, as the search of its directory found,
// and that search's code is returned.
nw_code scan_entry(nw_connection connection, nw_directory_handle handle,
                   const record_target& target, uint16_t attributes, nw_entry_info& info);
