// The trustee scan of one item of the walk: the keyboard poll that lets ESC
// end the run, the progress line, the item's trustee list read 20 at a time,
// a stored name for every trustee, one TRUSTEE.DAT record (and batch line)
// per recorded assignment, the report lines, the counters, and in ZAP mode
// the removal of every recorded assignment. In search mode (-n) it only
// reports the assignments of SearchName.
#pragma once

#include "run_state.h"

// Scans run.item (item_path and item_is_directory); a directory's trailing
// backslash is removed from item_path first. Each trustee entry is handled
// on its own: one that cannot be named or recorded, or whose removal fails,
// is reported and counted, and the item's other entries and batches are
// still recorded.
void scan_trustees(collector_run& run);
