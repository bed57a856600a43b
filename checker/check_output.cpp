/*
 * Sends lines of the check to the console and, when the report is on and open, to the report, and
 * turns a user abort or a network failure into a request to end. A finding passes through
 * record_finding, show_and_record and show in turn. They share run.end, which silences them once
 * it is requested, so a closing line has to go out before request_end.
 */
#include "check_output.h"

#include "colour.h"
#include "console.h"
#include "keyboard.h"
#include "pager.h"
#include "text.h"

namespace {

// Light cyan: a directory a restore would create (only the check says so).
constexpr int create_colour = 11;

int colour_of(finding_word word) {
  switch (word) {
    case finding_word::missing:
    case finding_word::no_path:
    case finding_word::no_name:
    case finding_word::refused:
      return colour::error;
    case finding_word::differs:
    case finding_word::owner:
    case finding_word::irm:
      return colour::warning;
    case finding_word::create:
      return create_colour;
    case finding_word::extra:
      return colour::file_mark;
    case finding_word::same:
      return colour::success;
    case finding_word::skipped:
    case finding_word::name:
      return colour::normal;
  }
  return colour::normal;
}

bool only_with_verbose(finding_word word) {
  return word == finding_word::same || word == finding_word::skipped || word == finding_word::name;
}

}  // namespace

void show(check_run& run, std::string_view text, int colour) {
  if (run.end.requested) return;
  if (page_print(text, colour, &run.options.paging_line_count, &run.options.paging_enabled) != 0)
    abort_check(run);
}

void show_and_record(check_run& run, std::string_view text, int colour) {
  if (run.end.requested) return;
  // The report is written first, so when ESC at the page prompt aborts inside show, this line
  // stands ahead of the abort line there.
  if (run.options.report_on && run.report.is_open()) run.report.write(text);
  show(run, text, colour);
}

void record_finding(check_run& run, const finding_line& line) {
  if (run.end.requested) return;
  const finding_word word = line.word();
  // Counted before the -v filter, so a same or skipped record that is not listed still reaches the
  // tally.
  if (word != finding_word::name) run.tally.count(word);
  if (only_with_verbose(word) && !run.options.verbose) return;
  show_and_record(run, line.str(), colour_of(word));
}

void end_if_network_failed(check_run& run, nw_code code) {
  if (code != nw_store_failure || run.end.requested) return;
  show_and_record(run,
                  format_text("Cannot check: the network failed: 0x%x (%d).\n",
                              static_cast<unsigned>(code), code),
                  colour::error);
  request_end(run, 2);
}

void poll_for_abort(check_run& run) {
  poll_key();
  if (abort_requested()) abort_check(run);
}

void abort_check(check_run& run) {
  if (run.end.requested) return;
  // The line goes out whatever the pager is asked.
  run.options.paging_enabled = 0;
  if (run.options.report_on && run.report.is_open()) run.report.write("Check aborted by user.\n");
  // Calls page_print directly: show would call abort_check again on a nonzero result, as the end
  // is not yet requested.
  page_print("Check aborted by user.\n", colour::warning, &run.options.paging_line_count,
             &run.options.paging_enabled);
  request_end(run, 2);
}
