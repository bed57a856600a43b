// The collector's per-item progress line.
#include "progress.h"

#include <time.h>

#include <cstdio>

#include "console.h"

namespace {

constexpr long plain_interval_ms = 1000;

long now_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void write_progress(collector_run& run) {
  const int colour = run.counters.object_assignments != 0 ? 10 : 7;
  char text[96];
  int n = std::snprintf(text, sizeof text, "\rDirectories scanned: %5ld     ",
                        static_cast<long>(run.counters.dirs_scanned));
  show(run, std::string_view(text, static_cast<std::size_t>(n)), colour);
  n = std::snprintf(text, sizeof text, "Files scanned: %5ld ",
                    static_cast<long>(run.counters.progress_files));
  show(run, std::string_view(text, static_cast<std::size_t>(n)), colour);
  run.progress.pending = false;
}

}  // namespace

void show_progress(collector_run& run) {
  if (console_on_screen()) {
    write_progress(run);
    return;
  }
  // A redirected run of a million items stays a readable log.
  const long now = now_ms();
  if (run.progress.last_written_ms < 0 || now - run.progress.last_written_ms >= plain_interval_ms) {
    run.progress.last_written_ms = now;
    write_progress(run);
  } else {
    run.progress.pending = true;
  }
}

void finish_progress(collector_run& run) {
  if (run.progress.pending) write_progress(run);
}
