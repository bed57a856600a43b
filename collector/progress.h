// The collector's per-item progress line.
#pragma once

#include "run_state.h"

// "\rDirectories scanned: %5ld     Files scanned: %5ld ", in colour 10 once
// an assignment of SearchName was found, else 7. On the screen every call
// updates it, as the console's latest deferred text (only the newest line
// reaches the screen, at the renderer's pace); in plain output it is
// written at most about once a second, so a redirected run of a million
// items stays a readable log.
void show_progress(collector_run& run);

// Plain output: writes the last progress line asked for and not yet
// written, so a redirected run ends with the final counts.
void finish_progress(collector_run& run);
