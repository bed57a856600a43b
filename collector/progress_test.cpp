// The progress line in plain output: at most one a second, and the last
// counts once at the end. Paced by clock.h's test clock.
#include "progress.h"

#include <gtest/gtest.h>

#include <string>

#include "clock.h"
#include "console.h"

namespace {

constexpr int64_t ms = 1'000'000;

std::string line(int directories, int files) {
  char text[96];
  std::snprintf(text, sizeof text, "\rDirectories scanned: %5d     Files scanned: %5d ",
                directories, files);
  return text;
}

class ProgressLine : public ::testing::Test {
 protected:
  void SetUp() override {
    console_reset();
    console_capture(&written_);
    set_test_clock(7'000 * ms);
  }
  void TearDown() override {
    release_test_clock();
    console_capture(nullptr);
    console_reset();
  }

  // One item of a walk, handled whole, after the given time.
  void item(int64_t after_ns, int directories, int files) {
    advance_test_clock(after_ns);
    run_.counters.dirs_scanned = directories;
    run_.counters.progress_files = files;
    show_progress(run_);
    progress_item_done(run_);
  }

  std::string written_;
  collector_run run_;
};

TEST_F(ProgressLine, IsWrittenAtMostOnceASecondAndWithTheLastCountsAtTheEnd) {
  item(0, 1, 0);            // the first item: written at once
  item(400 * ms, 1, 5);     // 0.4 s after it: not
  item(599 * ms, 2, 9);     // 0.999 s: not yet
  item(1 * ms, 2, 10);      // a second after the first line: written
  item(999 * ms, 3, 12);    // not
  item(2'500 * ms, 3, 20);  // long after: written
  item(10 * ms, 4, 21);     // not
  finish_progress(run_);    // the last counts, which no line showed
  EXPECT_EQ(written_, line(1, 0) + line(2, 10) + line(3, 20) + line(4, 21));

  // Nothing more when the last line written already shows them.
  written_.clear();
  finish_progress(run_);
  EXPECT_EQ(written_, "");
}

TEST_F(ProgressLine, ARunThatWroteNoLineEndsWithoutOne) {
  finish_progress(run_);
  EXPECT_EQ(written_, "");
}

}  // namespace
