// The collector's per-item progress line.
#include "progress.h"

#include <cstring>
#include <string_view>

#include "clock.h"
#include "console.h"
#include "pager.h"

namespace {

constexpr long plain_interval_ms = 1000;

// The coarse clock: read on every item, without a system call.
long now_ms() {
  return static_cast<long>(monotonic_coarse_ns() / 1'000'000);
}

// Appends a count as "%5ld" does: right-aligned in five columns, wider
// when it has more digits. Written by hand: the line is built per item.
char* append_count(char* out, long value) {
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  unsigned long magnitude =
      negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[n++] = '-';
  for (int pad = 5 - n; pad > 0; --pad) *out++ = ' ';
  while (n > 0) *out++ = digits[--n];
  return out;
}

char* append_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The progress line in one text: the two pieces have the same colour, so
// together they make the same cells as one after the other:
// "\rDirectories scanned: %5ld     " then "Files scanned: %5ld ".
int format_progress(int32_t dirs, int32_t files, char (&text)[96]) {
  char* out = text;
  out = append_text(out, "\rDirectories scanned: ");
  out = append_count(out, static_cast<long>(dirs));
  out = append_text(out, "     Files scanned: ");
  out = append_count(out, static_cast<long>(files));
  *out++ = ' ';
  return static_cast<int>(out - text);
}

int progress_colour(const collector_run& run) {
  return run.counters.object_assignments != 0 ? colour::success : colour::normal;
}

void write_progress(collector_run& run, int32_t dirs, int32_t files) {
  char text[96];
  const int n = format_progress(dirs, files, text);
  show(run, std::string_view(text, static_cast<std::size_t>(n)), progress_colour(run));
  run.progress.written_dirs = dirs;
  run.progress.written_files = files;
}

}  // namespace

void show_progress(collector_run& run) {
  const run_counters& c = run.counters;
  run.progress.line_shown = true;
  if (console_on_screen()) {
    // Rewritten per item: the console keeps only the latest line and puts
    // it on the screen when a draw is due or other output comes.
    char text[96];
    const int n = format_progress(c.dirs_scanned, c.progress_files, text);
    page_print_latest(std::string_view(text, static_cast<std::size_t>(n)), progress_colour(run),
                      &run.paging_line_count, &run.paging_enabled);
    return;
  }
  // A redirected run of a million items stays a readable log.
  const long now = now_ms();
  if (run.progress.last_written_ms < 0 || now - run.progress.last_written_ms >= plain_interval_ms) {
    run.progress.last_written_ms = now;
    write_progress(run, c.dirs_scanned, c.progress_files);
  }
}

void finish_progress(collector_run& run) {
  const progress_state& p = run.progress;
  if (console_on_screen() || p.last_written_ms < 0) return;
  if (p.written_dirs == p.completed_dirs && p.written_files == p.completed_files) return;
  write_progress(run, p.completed_dirs, p.completed_files);
}
