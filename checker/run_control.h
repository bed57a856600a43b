// QVCHECK's run from start to exit, its exit routine and the output calls
// every part of the check uses. Each line goes to the console (the screen
// and its pager on a terminal, a plain log otherwise) and, with -r, the
// same line to QVCHECK.RPT.
#pragma once

#include <string_view>

#include "findings.h"
#include "run_state.h"

// The whole check on the caller's run state, which becomes current_check.
// Returns the exit code after the usage text and a refused command line;
// every other ending exits through end_check.
int run_checker(check_run& run, int argc, char* argv[]);

// The single way out once the screen is started: switches the primary
// connection back when the check switched it (a failure there makes the
// code 2), releases the unicode tables and the context, closes every file,
// ends the screen and exits with code.
[[noreturn]] void end_check(check_run& run, int code);

// ESC, Ctrl-C or SIGTERM: "Check aborted by user." after the lines so far,
// on the console and in the report, and the check ends with code 2.
[[noreturn]] void abort_check(check_run& run);

// Takes a key the user typed (ESC ends the check through its handler) and
// a pending Ctrl-C or SIGTERM; called before every line a pass reads.
void poll_for_abort(check_run& run);

// Shows text in colour (console only); ESC at a page prompt ends the check.
void show(check_run& run, std::string_view text, int colour);

// show, and with -r the same text in the report.
void show_and_record(check_run& run, std::string_view text, int colour);

// Counts a finding in the tally and shows and records its line, unless it
// is one that only -v lists (same, skipped, name) and -v is off.
void record_finding(check_run& run, const finding_line& line);

// A client call of the check returned code: when that is the failure of
// the network itself (its file failed), nothing after it could be trusted,
// so "Cannot check: the network failed: 0x%x (%d)." ends the check with
// code 2, after the finding of the record that met it.
void end_if_network_failed(check_run& run, nw_code code);
