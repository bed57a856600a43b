// The restorer's run order from start to exit and its exit routine. The
// passes and the output sink (run_output.h) never reach back here: a part
// of the run that finds the run must end requests it (run_state.h), and the
// run order ends it through end_run once control is back.
#pragma once

#include "run_state.h"

// The whole run on the caller's run state, which becomes current_run. Returns
// the exit code after the usage text; every other ending exits through
// end_run or, before the session exists, at once.
int run_restorer(restore_run& run, int argc, char* argv[]);

// One data set on the run's open session (its settings in run.options, the
// data files named there and read from the current folder unless the names
// say otherwise): the trustee pass unless -t, then the owner and IRM pass
// with -o or -i, counting into run.counters from 0, with the ESC handler
// set. True when every pass asked for read its whole file; false when the
// run must end now with run.end.exit_code (a file that cannot be opened or
// read, ESC, Ctrl-C or SIGTERM), the pass still marked in progress so that
// end_run shows the abort notice. Never leaves the process, so a test or
// fuzz target can run it again and again on one session.
bool restore_data_set(restore_run& run);

// The single way out once the session exists: releases the unicode tables
// and the context, writes and shows the abort notice while a pass is in
// progress, closes every file, ends the screen and exits with code. The
// primary connection is left as it is.
[[noreturn]] void end_run(restore_run& run, int code);
