// The collector's per-item progress line: shown for every item on the
// screen and throttled in plain output, and the final counts a redirected
// or aborted run ends with. Its state lives in the run (run.progress); the
// throttle reads clock.h's clock, so tests set the time. Nothing here fails:
// the console drops output it cannot write.
#pragma once

#include "run_state.h"

// "\rDirectories scanned: %5ld     Files scanned: %5ld ", in colour::success
// once an assignment of SearchName was found, else colour::normal. On the screen every call
// updates it, as the console's latest deferred text (only the newest line
// reaches the screen, at the renderer's pace); in plain output it is
// written at most about once a second, so a redirected run of a million
// items stays a readable log.
void show_progress(collector_run& run);

// The end of an item that was handled whole: its counts are what the last
// progress line of a run that ends now shows.
inline void progress_item_done(collector_run& run) {
  run.progress.completed_dirs = run.counters.dirs_scanned;
  run.progress.completed_files = run.counters.progress_files;
}

// Plain output, once a progress line was written: writes the counts of the
// last item handled whole when the last line written showed others, so a
// redirected run ends with its final counts, and an aborted one with those
// of the last item it finished.
void finish_progress(collector_run& run);
