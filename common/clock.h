// The suite's one clock: monotonic time for every interval measured (the
// console's draw pacing, keyboard polling and the ESC timeout, the
// collector's progress-line throttle, the store's view age), clock ticks,
// and the time-of-day and date texts of file headers.
//
// Monotonic time and ticks never jump, so waits never hang across midnight
// or a clock change; tests set them through one override (set_test_clock).
// The texts come from the local clock, or, for tests, from the environment
// variable QUORVEL_CLOCK=YYYY-MM-DDTHH:MM:SS, which fixes only the texts.
// Like the rest of the suite, single-threaded: the override is plain state.
#pragma once

#include <time.h>

#include <cstdint>
#include <string>

// Nanoseconds of the monotonic clock, counting up from an arbitrary start.
int64_t monotonic_ns();
// The same from the kernel's coarse clock: read without a system call, a
// few milliseconds of granularity, for reads made on every call or item
// (inline: the store reads it on every client call).
inline int64_t monotonic_coarse_ns();

// Tests: from set_test_clock on, monotonic_ns, monotonic_coarse_ns and
// clock_ticks read a test clock that stands at start_ns and moves only by
// advance_test_clock, until release_test_clock gives the real one back.
// Start it where the real clock stands (monotonic_ns()) when code under
// test has read the clock before: the clock must never go back. A wait
// that blocks for a time span while the test clock stands may never end.
void set_test_clock(int64_t start_ns);
void advance_test_clock(int64_t ns);
void release_test_clock();

namespace clock_internal {
// The test clock's state (set_test_clock), read inline by monotonic_coarse_ns.
extern bool test_clock_set;
extern int64_t test_clock_ns;
}  // namespace clock_internal

inline int64_t monotonic_coarse_ns() {
  if (clock_internal::test_clock_set) return clock_internal::test_clock_ns;
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return monotonic_ns();
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// About 18.2 ticks a second (one tick is about 55 ms), counting up from an
// arbitrary start.
uint32_t clock_ticks();

// The time of day in one of the styles:
//   0 "%02u:%02u:%02u.%02u"  1 "%02u:%02u:%02u"  2 "%u:%02u %cM" (A/P)
//   3 "%u:%02u%c" (a/p)      4 "%u:%02u"         other "%02u:%02u"
// Styles 2 to 4 use 12-hour hours (0 becomes 12, 13..23 become 1..11).
std::string time_text(int style);

// Today's date as "%02d %s %04d", e.g. "05 Mar 2026".
std::string date_text();

// The formatting itself, for a given time, so it can be tested as a table.
std::string format_time_text(int style, unsigned hours, unsigned minutes, unsigned seconds,
                             unsigned hundredths);
std::string format_date_text(int day, int month /* 1..12 */, int year);
