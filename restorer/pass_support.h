// Pieces both restore passes use: the start of a pass and the reads of its
// main loop, progress marks, the refusal of records the client must not be
// handed, the notes of the keywords both passes take alike, the
// "[S]Bindery_Mode" warning, where a record's path leads on the server, the
// test of a directory's existence with its failure lines, and the creation
// of a missing directory. What each pass does with skipped lines inside a
// record and with the end of the file stays in the pass.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "long_paths.h"
#include "run_state.h"

// A progress mark ("." per line, "D", "F" or "E" per record), shown only
// when neither -d nor -r is on.
void show_progress(restore_run& run, std::string_view mark, int colour);

// Why a record must not reach the client, or empty when it may: a path or a
// name longer than its field (never cut into a shorter path or name), or a
// path with wildcard characters, which would designate whichever entries
// match instead of one. A path of the long form, read while long names are
// on (long_names), has the long-name field of 511 characters; every other
// path and every name 255. what names the name's field in the message
// ("trustee name", "owner name").
std::string path_refusal(std::string_view path, bool long_names);
std::string name_refusal(std::string_view name, std::string_view what);

// Why a record line read inside a record must not be used, or empty when it
// may: the line was longer than the reader holds (data_line_limit), or it
// holds a NUL byte, which would end the path or name the client is handed
// early and so name another entry. reader is the pass's file, just after
// the line was read.
std::string line_refusal(const data_file_reader& reader, std::string_view line);

// " *** Record refused: rights line cut short." for a rights or IRM line
// whose field lacks its closing "]" (a save cut by a kill or a full disk):
// what is left of it could name fewer rights than the save did. Empty when
// the line is whole.
std::string rights_line_refusal(std::string_view line);

// Shows and records a refusal line (colour 12).
void show_refusal(restore_run& run, std::string_view refusal);

// The warning for "[S]Bindery_Mode" in NDS mode, then the key wait: any key
// goes on, ESC ends the run, and so does the end of scripted input.
// file_name is the data file's name.
void warn_bindery_keyword(restore_run& run, std::string_view file_name);

// "[K]Create_Directory" read: in debug mode " ** Create_Directory **"
// printed plainly, and with -r the same text in the report.
void note_create_directory(restore_run& run);

// "[L]EnableLongNameSupport" read: the paths that follow are long-name paths,
// resolved through resolver (made here when the pass has none yet); the run
// summary reports long names as on.
void enable_long_names(restore_run& run, std::unique_ptr<long_path_resolver>& resolver);

// The start of a pass over file_name: the one-tick key poll (ESC ends the
// run), the debug line "Opening [%s] for input.", the file opened (when it
// cannot be, "Error opening [%s] for input." and the run ends with code 1),
// the line count from 0, and with -r the pager's count restarted. In debug
// mode every line read is echoed as "[Line # %d] = <%s>", printed plainly
// and, while *echo_to_report is true (never when it is null), written to the
// report.
void start_pass(restore_run& run, data_file_reader& reader, const std::string& file_name,
                const bool* echo_to_report);

// Every read of a pass: read_data_line, and when the read failed (a read
// error, never the end of the file) "Error reading [%s]: %s." with the file
// and the system's reason, printed plainly, and the run ends with code 1
// and the abort notice, as for a file that cannot be opened: a pass that
// could not read its whole file is never taken for a complete one. False
// when no line was left.
bool read_pass_line(restore_run& run, data_file_reader& reader, std::string& line);

// One read of a pass's main loop, after a pending Ctrl-C or SIGTERM has ended
// the run (so no record is cut in half): false when the pass ends, because
// no line was left or the file's end was met during the read (a last line
// without a line end is not taken there); otherwise the progress mark ".".
bool read_main_loop_line(restore_run& run, data_file_reader& reader, std::string& line);

// Where a record's path leads: the path the client operations take, split
// into the parent directory and the entry's name there (at the last '\', or
// at the last ':' which the parent keeps).
struct record_target {
  bool found = true;         // false: long-name resolution found no such entry
  bool parent_found = true;  // false: not even the entry's directory
  bool ambiguous = false;    // the long-name path may designate two entries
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

// The target of a record path: the path itself, or with long names (resolver
// not null) and a path of the long form the 8.3 path of the entry it
// designates.
record_target resolve_target(restore_run& run, long_path_resolver* resolver,
                             std::string_view path);

// Why a record whose target is as given is refused, or empty: a long-name
// path that may designate two entries (" *** Record refused: ambiguous name
// in path [%s].") or a directory on its way that could not be listed
// (" *** Listing of [%s] failed: 0x%x (%d)" with that directory's 8.3 path
// and the client's code).
std::string target_refusal(const record_target& target, std::string_view path);

// The existence test of a directory record's target: a temporary handle for
// its path, released at once. allocated is the completion code of the request
// (for a target the long-name resolution did not find, the code its
// directory's search ended with), released that of the release, 0 when
// nothing was allocated.
struct directory_test {
  nw_code allocated = nw_success;
  nw_code released = nw_success;
};
directory_test test_directory(restore_run& run, const record_target& target);

// "NWDeallocateDirectoryHandle returned: 0x%x (%d)", printed plainly and, with
// -r, recorded.
void report_release_failure(restore_run& run, nw_code code);

// Debug mode: "NWScanFileInformation2 failed: 0x%x (%d)" and an empty line
// with the code of the handle request for a missing directory, printed
// plainly and, with -r, recorded.
void report_missing_directory_code(restore_run& run, nw_code code);

// Creates the missing directory of target with the rights mask 0xFF and
// resolves the target again. Returns the completion code.
nw_code create_missing_directory(restore_run& run, long_path_resolver* resolver,
                                 std::string_view record_path, record_target& target);
