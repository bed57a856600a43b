// QVCHECK's run from start to exit and its exit routine. The passes and the
// output sink (check_output.h) never reach back here: what finds that the
// check must end requests it (run_state.h), and the run order ends it
// through end_check once control is back.
#pragma once

#include "run_state.h"

// The whole check on the caller's run state, which becomes current_check.
// Returns the exit code after the usage text and a refused command line;
// every other ending exits through end_check.
int run_checker(check_run& run, int argc, char* argv[]);

// Opens the data files the options name (TRUSTEE.DAT unless -t, OWNER.IRM
// with -o or -i), before anything is compared, so a check that cannot read
// its data says so before its first finding: "Error opening [%s] for input:
// %s." and false with the end requested (code 2) when one cannot be opened.
bool open_data_files(check_run& run);

// The comparison on the run's open session and open data files: the
// trustee pass unless -t, then the owner and IRM pass with -o or -i, with
// the ESC handler set, every finding counted in run.tally. True when every
// pass asked for read its whole file; false when the check must end now
// with run.end.exit_code. Never leaves the process, so a test or fuzz
// target can run it again and again on one session.
bool compare_data_set(check_run& run);

// The single way out once the screen is started: switches the primary
// connection back when the check switched it (a failure there makes the
// code 2), releases the unicode tables and the context, closes every file,
// ends the screen and exits with code.
[[noreturn]] void end_check(check_run& run, int code);
