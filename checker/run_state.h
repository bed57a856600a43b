// QVCHECK's run state: its settings, what it found, the request to end the
// check, and everything its exit routine must reach (the session, the
// report and the two data files). main owns the one instance (a fuzz target
// or test may own others, one at a time); the ESC handler finds it through
// current_check. Single-threaded, like the client.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "dos_file.h"
#include "migration_map.h"
#include "record_reader.h"
#include "session.h"
#include "summary.h"

constexpr const char* program_name = "QVCHECK";
constexpr const char* program_version = "Version 1.00";

// Settings of the run, from the command line. The letters QVLOAD has mean
// what they mean there.
struct check_options {
  std::string server_name = "**";  // "**": no -s given
  bool bindery_mode = false;       // -b: names migrated from a bindery server
  bool back_to_3x = false;         // -3: names looked up in the server's bindery
  bool report_on = false;          // -r
  bool append_report = false;      // -a
  bool no_trustee = false;         // -t: no trustee pass
  bool process_irm = false;        // -i
  bool process_owner = false;      // -o
  bool debug_flag = false;         // -d
  bool verbose = false;            // -v: also what matches and what names resolved to
  bool extras = false;             // -x: also the target's trustees the save lacks
  std::string report_file_name = "QVCHECK.RPT";
  std::string trustee_file_name = "TRUSTEE.DAT";
  std::string owner_irm_file_name = "OWNER.IRM";
  std::string map_file_name;  // -m: a host path; empty without -m
  int16_t paging_line_count = 0;
  int16_t paging_enabled = 1;
};

// Why the check must end before its verdict: set where it is found (ESC,
// Ctrl-C or SIGTERM, a failed network, a data file that cannot be opened or
// read), acted on by the run order once control is back there. A pass stops
// reading as soon as it is set; the passes never leave the process.
struct check_end_request {
  bool requested = false;
  int exit_code = 0;
};

struct check_run {
  check_options options;
  check_end_request end;
  session_state session;
  // The session is up and the primary connection switched to the target:
  // every way out switches it back.
  bool primary_switched = false;
  dos_text_file report;  // open only while report_on
  data_file_reader trustee_file;
  data_file_reader owner_irm_file;
  check_tally tally;
  compared_kinds compared;
  // With -m: the rules, read whole before the session is set up, and what
  // each changed.
  migration_map map;
  // Names already shown with -v (in upper case).
  std::unordered_set<std::string> names_shown;
  // The 8.3 paths (upper case) of the directories a restore would create,
  // by either pass: later records find them there.
  std::unordered_set<std::string> directories_created;
  // With -x: the entries the trustee pass compared (hashes of their 8.3
  // paths in upper case, sorted), whose extra trustees it listed already.
  std::vector<uint64_t> entries_with_trustees;
};

// The check of this process, set by main before anything can end it.
extern check_run* current_check;

// Asks for the check to end with code; the first request's code holds.
inline void request_end(check_run& run, int code) {
  if (run.end.requested) return;
  run.end.requested = true;
  run.end.exit_code = code;
}
