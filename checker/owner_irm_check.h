// The owner and IRM pass of the check: reads OWNER.IRM as QVLOAD reads it
// and compares each record's owner (-o) and inherited rights mask (-i) with
// what its entry holds on the target. It only reads the target; every
// finding goes through the output sink (check_output.h), and the pass never
// leaves the process.
#pragma once

#include "run_state.h"

// Runs the pass over the open OWNER.IRM. Each record gives a finding for
// its owner (owner, same, no-name, refused, or skipped for the supervisor
// and an unknown owner) and one for its IRM (irm or same), or one for the
// record (no-path or create, refused, differs when the entry's information
// cannot be read); with -x the trustees of entries that TRUSTEE.DAT does
// not name follow as extra. True when it read the whole file; false when
// the check must end (run.end): a read error ("Error reading [%s]: %s.",
// code 2), ESC, Ctrl-C or SIGTERM, or a failed network.
bool check_owners_and_irms(check_run& run);
