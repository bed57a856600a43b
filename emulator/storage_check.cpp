// What opening a network checks before anything uses the file: its header
// (read without SQLite) and the structure of every table and index. See
// storage.h (open_network) and storage_check.h.
#include "storage_check.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "storage_internal.h"

namespace {

uint32_t big_endian_at(const unsigned char* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

// Looks at the file's header without letting SQLite near it: a file that is
// not a database of ours must not be touched at all (SQLite would create

// The first row of a check statement: "ok" (or, for the counting walks,
// any number) when sound. False with the problem found.
bool check_passes(network_store& store, const char* sql, bool counting, std::string& problem) {
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(store_internals::db(store), sql, -1, &check, nullptr) != SQLITE_OK) {
    problem = store_error(store);
    sqlite3_finalize(check);
    return false;
  }
  const int row = sqlite3_step(check);
  bool sound = false;
  if (row == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(check, 0);
    problem = text == nullptr ? "unreadable" : reinterpret_cast<const char*>(text);
    sound = counting || problem == "ok";
  } else {
    problem = store_error(store);
  }
  sqlite3_finalize(check);
  if (!sound) problem = one_line(problem);
  return sound;
}

}  // namespace

// side files or, for an empty file, turn it into a database).
store_open_error check_header(const std::string& path, std::string& error) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      error = "network file " + path + " does not exist";
      return store_open_error::missing;
    }
    error = "network file " + path + " cannot be read: " + std::strerror(errno);
    return store_open_error::io;
  }
  if (!S_ISREG(info.st_mode)) {
    error = path + " is not a network file (not a regular file)";
    return store_open_error::foreign;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "network file " + path + " cannot be read: " + std::strerror(errno);
    return store_open_error::io;
  }
  unsigned char header[100] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  const auto got = file.gcount();
  static const char magic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
  if (got < static_cast<std::streamsize>(sizeof header) ||
      std::memcmp(header, magic, sizeof magic) != 0) {
    error = path + " is not a network file";
    return store_open_error::foreign;
  }
  if (static_cast<int32_t>(big_endian_at(header + 68)) != network_application_id) {
    error = path + " is not a network file (an SQLite database of something else)";
    return store_open_error::foreign;
  }
  const auto version = static_cast<int32_t>(big_endian_at(header + 60));
  if (version != network_schema_version) {
    error = "network file " + path + " has schema version " + std::to_string(version) +
            ", expected " + std::to_string(network_schema_version);
    return store_open_error::other_version;
  }
  return store_open_error::none;
}

// What open_network checks before anything uses the file (see storage.h).
// Counting a table's rows visits every page of its b-tree, interior and
// leaf, and SQLite checks each page's header, cell pointers and, with
// cell_size_check, the cells' sizes as it loads it: a page overwritten,
// missing or beyond the end of a cut file fails there. An index is walked
// by a scan forced onto it (a bare count(*) would count the smallest index
// of the table instead, whatever INDEXED BY says). The row-by-row checks
// of quick_check cost several times more on the volume-sized tables and
// are kept for the small ones.
bool structure_check(network_store& store, std::string& problem) {
  static const char* const walks[] = {
      "SELECT count(*) FROM entry NOT INDEXED",
      "SELECT count(*) FROM entry INDEXED BY entry_by_parent WHERE 1",
      "SELECT count(*) FROM entry INDEXED BY entry_by_dos_name WHERE 1",
      "SELECT count(*) FROM entry INDEXED BY entry_by_long_name WHERE 1",
      "SELECT count(*) FROM trustee NOT INDEXED",
      "SELECT count(*) FROM trustee INDEXED BY sqlite_autoindex_trustee_1 WHERE 1",
      "SELECT count(*) FROM trustee INDEXED BY sqlite_autoindex_trustee_2 WHERE 1",
  };
  static const char* const checks[] = {
      "PRAGMA quick_check(workstation)", "PRAGMA quick_check(server)",
      "PRAGMA quick_check(volume)",      "PRAGMA quick_check(object)",
      "PRAGMA quick_check(object_id)",   "PRAGMA quick_check(fault)",
  };
  if (!store_exec(store, "PRAGMA cell_size_check = ON") || !store_exec(store, "BEGIN")) {
    problem = store_error(store);
    return false;
  }
  bool sound = true;
  for (const char* sql : checks) {
    if (sound) sound = check_passes(store, sql, false, problem);
  }
  for (const char* sql : walks) {
    if (sound) sound = check_passes(store, sql, true, problem);
  }
  // A read transaction: ending it cannot lose anything, and a connection
  // that cannot even end it is not used.
  const bool ended =
      store_exec(store, sound ? "COMMIT" : "ROLLBACK") || store_exec(store, "ROLLBACK");
  // The extra checks slow every page load; the reads that follow have
  // found any damage they could find.
  if (sound && (!ended || !store_exec(store, "PRAGMA cell_size_check = OFF"))) {
    problem = store_error(store);
    return false;
  }
  return sound;
}
