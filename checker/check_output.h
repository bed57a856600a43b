// QVCHECK's output and record sink: each line of the check goes to the
// console (the screen and its pager on a terminal, a plain log otherwise)
// and, with -r, the same line to QVCHECK.RPT. The check's ways to end from
// inside a pass live here too; none of them leaves the process: they
// request the end (run.end, run_state.h) and the passes stop reading, and
// the run order (run_control.h) ends the check once control is back there.
// Once the end is requested nothing more is shown or recorded, so a pass
// that finishes the record it was in says nothing more.
// Single-threaded, like the console and the client beneath them.
#pragma once

#include <string_view>

#include "codes.h"
#include "findings.h"
#include "run_state.h"

// Shows text in colour (console only); ESC at a page prompt ends the check
// as abort_check does.
void show(check_run& run, std::string_view text, int colour);

// show, and with -r the same text in the report.
void show_and_record(check_run& run, std::string_view text, int colour);

// Counts a finding in the tally and shows and records its line, unless it
// is one that only -v lists (same, skipped, name) and -v is off.
void record_finding(check_run& run, const finding_line& line);

// ESC, Ctrl-C or SIGTERM: "Check aborted by user." after the lines so far,
// on the console and in the report, and the check's end requested with
// code 2.
void abort_check(check_run& run);

// Takes a key the user typed (ESC ends the check through its handler) and
// a pending Ctrl-C or SIGTERM; called before every line a pass reads.
void poll_for_abort(check_run& run);

// A client call of the check returned code: when that is the failure of
// the network itself (its file failed), nothing after it could be trusted,
// so "Cannot check: the network failed: 0x%x (%d)." requests the check's
// end with code 2, after the finding of the record that met it.
void end_if_network_failed(check_run& run, nw_code code);
