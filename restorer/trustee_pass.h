// The trustee pass: reads TRUSTEE.DAT and makes each recorded user or group
// a trustee of the recorded directory or file on the target server, with the
// recorded rights. Each record applied is one NWAddTrustee call on the
// run's session; every record that is not says why on its own line
// (through run_output.h) and counts as an error of its kind. The pass never
// leaves the process.
#pragma once

#include "run_state.h"

// Runs the pass over options.trustee_file_name on the run's session,
// counting into run.counters. True when it read the whole file; false when
// the run must end (run.end: a file that cannot be opened or read, ESC at
// its key waits, Ctrl-C or SIGTERM), which the caller does with end_run.
bool trustee_pass(restore_run& run);
