/*
 * Turns a record's path into a target and asks the server or workstation whether that target
 * exists. resolve_target comes first and fills the record_target that the other functions read.
 * When it did not find the entry, they hand back its code without any request, so callers handle
 * both kinds of failure alike. No state is kept between calls.
 */
#include "targets.h"

bool split_path(std::string_view path, std::string& parent, std::string& name) {
  const std::size_t backslash = path.rfind('\\');
  const std::size_t colon = path.rfind(':');
  // The backslash wins over the colon: SYS:PUBLIC\A.TXT gives SYS:PUBLIC and A.TXT, while
  // SYS:PUBLIC has only the colon and gives SYS: and PUBLIC.
  if (backslash != std::string_view::npos) {
    parent = std::string(path.substr(0, backslash));
    name = std::string(path.substr(backslash + 1));
    return true;
  }
  if (colon != std::string_view::npos) {
    parent = std::string(path.substr(0, colon + 1));
    name = std::string(path.substr(colon + 1));
    return true;
  }
  parent.clear();
  name = std::string(path);
  return false;
}

record_target resolve_target(nw_connection connection, long_path_resolver* resolver,
                             std::string_view path, std::string_view trailing) {
  record_target target;
  // Here found keeps its default of true although nothing was looked up; whether the entry exists
  // shows only in the later tests.
  if (!resolver || !is_long_form(path)) {
    target.path = std::string(path);
    split_path(path, target.parent, target.name);
    return target;
  }
  // The blanks belong to the last name, when there is one (not after the
  // backslash of the volume root).
  std::string as_written(path);
  if (!path.empty() && path.back() != '\\' && path.back() != ':') as_written += trailing;
  const short_path found = resolver->find(connection, as_written);
  target.found = found.outcome == path_search::found;
  target.ambiguous = found.outcome == path_search::ambiguous;
  target.listing_failed = found.outcome == path_search::listing_failed;
  // Whatever did not find the entry says so with a code that is not 0: a
  // search that found no such name leaves an invalid path.
  target.code = target.found || found.code != nw_success ? found.code : nw_invalid_path;
  target.listed_directory = found.listed_directory;
  if (target.found) {
    target.path = found.path;
    target.parent_found = split_path(found.path, target.parent, target.name);
    return target;
  }
  // With the directory found, path names where the entry would be. Without it, path, parent and
  // name stay empty, so check parent_found before using them.
  target.parent_found = found.parent_found;
  if (found.parent_found) {
    target.parent = found.parent;
    target.name = found.name;
    target.path = join_path(found.parent, found.name);
  }
  return target;
}

directory_test test_directory(nw_connection connection, const record_target& target) {
  directory_test test;
  // released stays 0 here, as no handle was allocated.
  if (!target.found) {
    test.allocated = target.code;
    return test;
  }
  nw_directory_handle handle = 0;
  test.allocated = NWAllocTemporaryDirectoryHandle(connection, 0, target.path, handle, nullptr);
  // The handle is released only after a successful allocation, and a failed release is reported
  // apart from it.
  if (test.allocated == nw_success) test.released = NWDeallocateDirectoryHandle(connection, handle);
  return test;
}

int test_file(const record_target& target) {
  if (!target.found) return target.code;
  return open_for_reading(target.path);
}

// A directory record gets 0x10 | 0x06 = 0x16, a file record 0x06.
uint16_t entry_attributes(bool is_directory) {
  return is_directory ? 0x10 | hidden_and_system : hidden_and_system;
}

nw_code scan_entry(nw_connection connection, nw_directory_handle handle,
                   const record_target& target, uint16_t attributes, nw_entry_info& info) {
  if (!target.found) return target.code;
  // The sequence is local, so each call starts the scan afresh and makes a single request; it
  // cannot be used to step through several matches.
  uint32_t sequence = 0xFFFFFFFF;
  return NWScanDirEntryInfo(connection, handle, attributes, sequence, target.name, info);
}
