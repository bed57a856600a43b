// The owner and IRM pass: reads OWNER.IRM and sets the owner and the
// inherited rights mask of each recorded directory or file on the target
// server, as far as -o and -i ask for them and the file carries them. Each
// entry updated is one NWSetDirEntryInfo call on the run's session; every
// entry that is not says why on its own line (through run_output.h). The
// pass never leaves the process.
#pragma once

#include "run_state.h"

// Runs the pass over options.owner_irm_file_name on the run's session,
// counting into run.counters. True when it read the whole file; false when
// the run must end (run.end: a file that cannot be opened or read, ESC at
// its key waits, Ctrl-C or SIGTERM), which the caller does with end_run.
bool owner_irm_pass(restore_run& run);
