// What both restore passes do alike around the shared reading of their
// files (saved_records/): the start of a pass, progress marks, the lines
// that say why a record is refused or a name not found, the notes of the
// keywords both passes take alike, the "[S]Bindery_Mode" warning, the
// failure lines of a directory's existence test, and the creation of a
// missing directory. Every line a call prints is named. Nothing here ends
// the run: a call that finds it must end requests it (run_state.h) and
// says so in its contract.
#pragma once

#include <string>
#include <string_view>

#include "long_paths.h"
#include "names.h"
#include "run_state.h"
#include "targets.h"

// How the passes look names up: the run's session, target and mode.
name_lookup name_lookup_of(const restore_run& run);

// The run's migration map with -m, null without.
migration_map* map_of(restore_run& run);

// A progress mark ("." per line, "D", "F" or "E" per record), shown only
// when neither -d nor -r is on.
void show_progress(restore_run& run, std::string_view mark, int mark_colour);

// A record whose path or name rule (not null) changed from saved to mapped,
// and that showed lines since lines_before (run.lines_shown when it was
// begun): "     (mapped: %s -> %s)" shown and recorded (normal colour) after
// them. A record that showed nothing (a restore without -r shows no line
// for an assignment made) gets none either.
void show_mapping(restore_run& run, long lines_before, const map_rule* rule, std::string_view saved,
                  std::string_view mapped);

// Shows and records the refusal line of reason (" *** Record refused: %s.",
// error colour), on a line of its own after the progress marks.
void show_refusal(restore_run& run, std::string_view reason);

// Shows and records " *** Listing of [%s] failed: 0x%x (%d)" with the 8.3
// path of the directory and the client's code (error colour).
void show_listing_failure(restore_run& run, const record_target& target);

// A lookup of name that returned code: "NWDSMapNameToID returned 0x%x (%d)"
// and "when tring to map <name>" printed plainly and, with -r, recorded.
void report_lookup_failure(restore_run& run, std::string_view name, nw_code code);

// A rights or IRM text with a 'D': "D used instead of E." and "Erase
// assumed." printed plainly.
void report_erase_from_d();

// The warning for "[S]Bindery_Mode" in NDS mode, then the key wait: any key
// goes on; ESC, and so the end of scripted input, requests the run's end
// with code 1. file_name is the data file's name.
void warn_bindery_keyword(restore_run& run, std::string_view file_name);

// "[K]Create_Directory" read: in debug mode " ** Create_Directory **"
// printed plainly, and with -r the same text in the report.
void note_create_directory(restore_run& run);

// "[L]EnableLongNameSupport" read: the run summary reports long names as
// on, and " ** Enabling Long Name Support **" is printed plainly and
// recorded.
void note_long_names(restore_run& run);

// The start of a pass over file_name: the one-tick key poll, the debug line
// "Opening [%s] for input.", the file opened (when it cannot be, "Error
// opening [%s] for input." is printed), the line count from 0, and with -r
// the pager's count restarted. In debug mode every line read is echoed as
// "[Line # %d] = <%s>", printed plainly and, while *echo_to_report is true
// (never when it is null), written to the report. False, with the run's end
// requested (code 1, the abort notice follows), when ESC answered the poll
// or the file cannot be opened: the pass reads nothing then.
bool start_pass(restore_run& run, data_file_reader& reader, const std::string& file_name,
                const bool* echo_to_report);

// Before each read of a pass's main loop: a Ctrl-C or SIGTERM since the last
// key read (an ESC no key read has delivered yet) requests the run's end
// with code 1.
void take_pending_abort(restore_run& run);

// The end of a pass whose reading stopped at a failed read (never the end
// of the file): "Error reading [%s]: %s." with the file and the system's
// reason, printed plainly and, with -r, recorded before the abort notice
// (the report says why the run ended), and the run's end requested with
// code 1, as for a file that cannot be opened: a pass that could not read
// its whole file is never taken for a complete one.
void report_read_error(restore_run& run, const data_file_reader& reader);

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
