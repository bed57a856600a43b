// Pieces both restore passes use: progress marks, the refusal of records the
// client must not be handed, the "[S]Bindery_Mode" warning, where a record's
// path leads on the server, and the creation of a missing directory.
#pragma once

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
// match instead of one. what names the name's field in the message
// ("trustee name", "owner name").
std::string path_refusal(std::string_view path);
std::string name_refusal(std::string_view name, std::string_view what);

// The refusal of a long-name path that may designate two entries (see
// long_paths.h).
std::string ambiguity_refusal(std::string_view path);

// Shows and records a refusal line (colour 12).
void show_refusal(restore_run& run, std::string_view refusal);

// The warning for "[S]Bindery_Mode" in NDS mode, then the key wait: any key
// goes on, ESC ends the run. file_name is the data file's name.
void warn_bindery_keyword(restore_run& run, std::string_view file_name);

// The debug echo of every line read: "[Line # %d] = <%s>", printed plainly
// and, while *to_report is true and -r is on, written to the report.
void set_line_echo(restore_run& run, data_file_reader& reader, const bool* to_report);

// Where a record's path leads: the path the client operations take, split
// into the parent directory and the entry's name there (at the last '\', or
// at the last ':' which the parent keeps).
struct record_target {
  bool found = true;         // false: long-name resolution found no such entry
  bool parent_found = true;  // false: not even the entry's directory
  bool ambiguous = false;    // the long-name path may designate two entries
  std::string path;
  std::string parent;
  std::string name;
};

// Splits a path at its last '\' or, failing that, its last ':'; false when it
// holds neither.
bool split_path(std::string_view path, std::string& parent, std::string& name);

// The target of a record path: the path itself, or with long names (cache
// not null) and a path of the long form the 8.3 path of the entry it
// designates.
record_target resolve_target(restore_run& run, long_path_cache* cache, std::string_view path);

// Creates the missing directory of target with the rights mask 0xFF and
// resolves the target again. Returns the completion code.
nw_code create_missing_directory(restore_run& run, long_path_cache* cache,
                                 std::string_view record_path, record_target& target);
