// The collector's run control: the data set (start path, search name,
// output files and their headers, the walk, the summary) and end_run, the
// single way out once the session is up.
#pragma once

#include "run_state.h"

// Processes data set 1 from the preparation of its start path to the
// closing of its files, in this order: the start path (the volume's colon
// appended when missing), its check on the server, the search name made
// canonical (NDS mode, -n), the output files and their headers, the walk,
// the summary, the files moved into place, the primary connection given
// back. Returns at the end of the set (also when the set is
// skipped as "(*NONE*)"); every fatal failure leaves through end_run or,
// when TRUSTEE.DAT cannot be created, exits at once with 1.
void process_data_set(collector_run& run);

// Releases the unicode tables and the NDS context, writes the abort trailers
// when a walk is in progress (TRUSTEE.DAT, QVSAVE.RPT, OWNER.IRM and the
// console, then the bell), closes every file, ends the screen and exits
// with exit_code. It never restores the primary connection.
[[noreturn]] void end_run(collector_run& run, int exit_code);

// The handler of the ESC key during the walk: end_run(1) on current_run.
void esc_handler();
