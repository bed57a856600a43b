// The restorer's run state: its settings, its counters, the request to end
// the run, and everything the exit routine must reach (the session, the
// report and the two data files). main owns the one instance (a fuzz target
// or test may own others, one at a time); the ESC handler finds it through
// current_run. Single-threaded, like the client.
#pragma once

#include <cstdint>
#include <string>

#include "dos_file.h"
#include "migration_map.h"
#include "missing_names.h"
#include "record_reader.h"
#include "session.h"

// Texts the run writes in several places.
constexpr const char* program_name = "QVLOAD";
constexpr const char* program_version = "Version 3.10";

// Settings of the run, from the command line and the session.
struct run_options {
  std::string server_name = "**";  // "**": no -s given
  bool bindery_mode = false;       // -b: names migrated from a bindery server
  bool back_to_3x = false;         // -3: names looked up in the server's bindery
  bool report_on = false;          // -r
  bool append_report = false;      // -a
  bool no_trustee = false;         // -t
  bool process_irm = false;        // -i
  bool process_owner = false;      // -o
  bool debug_flag = false;         // -d
  std::string report_file_name = "QVLOAD.RPT";
  std::string trustee_file_name = "TRUSTEE.DAT";
  std::string owner_irm_file_name = "OWNER.IRM";
  std::string map_file_name;       // -m: a host path; empty without -m
  std::string name_context;        // the workstation's name context, read at set-up
  bool pass_in_progress = false;   // makes end_run print the abort notice
  bool long_name_support = false;  // reported in the run summary
  int16_t paging_line_count = 0;
  int16_t paging_enabled = 1;
};

// What the passes found and made; the summary reports the differences as
// errors.
struct restore_counters {
  int32_t dir_trustees_found = 0;
  int32_t dir_trustees_made = 0;
  int32_t file_trustees_found = 0;
  int32_t file_trustees_made = 0;
  int32_t dir_entries_found = 0;
  int32_t dir_irm_made = 0;
  int32_t dir_owners_made = 0;
  int32_t file_entries_found = 0;
  int32_t file_irm_made = 0;
  int32_t file_owners_made = 0;
  // Records refused before their kind was known (the file ended right after
  // the marker, the marker stood alone, a kind letter neither D nor F, a
  // damaged marker): counted in neither group, reported on a line of their
  // own.
  int32_t trustee_records_of_no_kind = 0;
  int32_t owner_irm_records_of_no_kind = 0;
};

// Why a run must end before its summary: set by the parts of the run that
// find it (a data file that cannot be opened or read, ESC, Ctrl-C or
// SIGTERM), acted on by the run order once control is back there. A pass
// stops reading as soon as it is set; the passes never leave the process.
struct run_end_request {
  bool requested = false;
  int exit_code = 0;
};

struct restore_run {
  run_options options;
  run_end_request end;
  restore_counters counters;
  session_state session;
  dos_text_file report;  // open only while report_on
  data_file_reader trustee_file;
  data_file_reader owner_irm_file;
  // With -m: the rules, read whole before the session is set up, and what
  // each changed.
  migration_map map;
  // The names the target lacks, for the summary.
  missing_names lacking;
  // The texts shown or printed so far, progress marks and empty lines
  // aside: a record that showed none gets no line about its mapping either.
  long lines_shown = 0;
};

// The run of this process, set by main before anything can end the run.
extern restore_run* current_run;

// Asks for the run to end with code; the first request's code holds.
inline void request_end(restore_run& run, int code) {
  if (run.end.requested) return;
  run.end.requested = true;
  run.end.exit_code = code;
}
