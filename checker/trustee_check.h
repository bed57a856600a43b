// The trustee pass of the check: reads TRUSTEE.DAT as QVLOAD reads it and
// compares each record with the trustees its entry holds on the target.
// It only reads the target; every finding goes through the output sink
// (check_output.h), and the pass never leaves the process.
#pragma once

#include "run_state.h"

// Runs the pass over the open TRUSTEE.DAT. Each record gives one finding:
// missing, differs (other rights, or the entry's trustees unreadable),
// same, no-path or create, no-name, refused, or skipped for the
// supervisor; with -x the trustees an entry holds that none of its records
// names follow its records as extra. True when it read the whole file;
// false when the check must end (run.end): a read error ("Error reading
// [%s]: %s.", code 2), ESC, Ctrl-C or SIGTERM, or a failed network.
bool check_trustees(check_run& run);
