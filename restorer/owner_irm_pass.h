// The owner and IRM pass: reads OWNER.IRM and sets the owner and the
// inherited rights mask of each recorded directory or file on the target
// server, as far as -o and -i ask for them and the file carries them.
#pragma once

#include "run_state.h"

// Runs the pass over options.owner_irm_file_name. A file that cannot be
// opened ends the run (code 1, with the abort notice); so does ESC at its key
// waits.
void owner_irm_pass(restore_run& run);
