/*
 * Sends each text to the console, through the pager or plainly, and to the report while one is
 * kept, counting texts that hold more than line ends.
 */
#include "run_output.h"

#include "console.h"
#include "pager.h"

namespace {

// Whether text says something: not an empty line or the end of one.
bool says_something(std::string_view text) {
  // An empty text or "\n\n" does not count; "\nDone" does.
  return text.find_first_not_of('\n') != std::string_view::npos;
}

}  // namespace

void show(restore_run& run, std::string_view text, int colour) {
  if (says_something(text)) ++run.lines_shown;
  page_print(text, colour, &run.options.paging_line_count, &run.options.paging_enabled);
}

void record_line(restore_run& run, std::string_view text) {
  // Without -r or an open report the text is dropped silently.
  if (run.options.report_on && run.report.is_open()) run.report.write(text);
}

void show_and_record(restore_run& run, std::string_view text, int colour) {
  show(run, text, colour);
  record_line(run, text);
}

void print_and_record(restore_run& run, std::string_view text) {
  if (says_something(text)) ++run.lines_shown;
  plain_write(text);
  record_line(run, text);
}
