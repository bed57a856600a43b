// One QVLOAD data set in the fuzz world: the session set up as the program
// sets it up, the passes asked for run in-process over the data files in
// the world's folder, the summary written when they read their files
// whole, and everything released again.
#pragma once

#include "pass_fuzz_world.h"

namespace pass_fuzz {

// Runs the trustee pass (trustees) and the owner and IRM pass (owner_irm,
// with the settings' -o and -i) on settings.server_name.
void restore_once(const input_settings& settings, bool trustees, bool owner_irm);

}  // namespace pass_fuzz
