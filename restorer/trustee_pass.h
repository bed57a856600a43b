// The trustee pass: reads TRUSTEE.DAT and makes each recorded user or group
// a trustee of the recorded directory or file on the target server, with the
// recorded rights.
#pragma once

#include "run_state.h"

// Runs the pass over options.trustee_file_name. A file that cannot be opened
// ends the run (code 1, with the abort notice); so does ESC at its key waits.
void trustee_pass(restore_run& run);
