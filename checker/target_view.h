// What the check reads of the target beyond the tests a restore makes
// itself: whether a record's entry is there (told from a test that
// failed), the trustees an entry holds, the stored name of one of the
// target's objects, whether a restore would create a missing directory,
// and what each name of the save resolved to. Reads only: nothing here
// changes the server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client.h"
#include "names.h"
#include "run_state.h"
#include "targets.h"

// True for a completion code that says an entry is not there (no such
// path, nothing found, no such volume), as opposed to a look that failed.
bool says_absent(nw_code code);

// What the path test of a record's entry came to.
enum class entry_state { there, absent, failed };
struct path_check {
  entry_state state = entry_state::there;
  nw_code code = nw_success;  // absent or failed: the test's code
};

// A directory record's target, tested as a restore tests it (a temporary
// handle, released at once).
path_check check_directory(nw_connection connection, const record_target& target);
// A file record's target, tested as a restore tests it (an open for
// reading on the primary connection).
path_check check_file(const record_target& target);

// The trustees the target holds on the entry at the 8.3 path, every batch
// of NWScanForTrustees; code is 0 when they were read whole, otherwise the
// scan's failure.
struct entry_trustees {
  nw_code code = nw_success;
  std::vector<nw_trustee> list;
};
entry_trustees read_trustees(nw_connection connection, std::string_view path);

// The name under which a save of the target would hold one of its objects
// (the collector's stored name: the canonical NDS name with the supervisor
// and, for trustees, [Public] in their stored forms; with -3 the bindery
// name), or "[Unknown]" when it has none (no object, or its name cannot be
// read). The last few thousand names are kept.
class target_names {
 public:
  std::string name_of(const name_lookup& lookup, const nw_object_id& id, bool trustee_entry);

 private:
  static constexpr std::size_t kept = 4096;
  std::unordered_map<uint64_t, std::string> names_;
};

// Whether a restore would create the missing directory of target, the
// record's path being record_path: one "[K]Create_Directory" asked for in
// this pass's file (create_keyword) or a record before it would already have
// created it, the restore creates one directory at a time (its parent must
// be there, or be created before it), only by an 8.3 name and never where
// the parent holds an entry of that name already (a file, say). A directory
// it would create is remembered for the records that follow, in either
// pass, by its 8.3 path; a long-name path below it, which the target's
// listings (long_paths, null without long names) cannot resolve yet, leads
// to it as it will after the restore.
bool would_create(check_run& run, long_path_resolver* long_paths, bool create_keyword,
                  std::string_view record_path, const record_target& target);

// True when name is an 8.3 name the client creates directories by: a base
// of one to eight characters and an optional extension of one to three
// after one dot, of letters (in either case: the client upper-cases them),
// digits, the marks !#$%&'()-@^_`{}~ and characters of the code page's
// upper half.
bool is_creatable_dos_name(std::string_view name);

// After the lookup of a saved name: a name the target lacks is counted for
// the summary's list (with the lookup's code), and with -v the first record
// of each name shows what it resolved to ("name" line); a name a map rule
// changed (saved_name the name as the file holds it, not empty) shows the
// new name too, "name "OLD" mapped "NEW" -> "RESOLVED"". Special and
// refused names are not shown.
void note_name(check_run& run, target_names& names, const name_lookup& lookup,
               std::string_view name, const name_result& result, const object_id& id,
               std::string_view saved_name = {});

// The key under which an entry's 8.3 path is compared.
std::string entry_key(std::string_view path);
