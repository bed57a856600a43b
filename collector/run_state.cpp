/*
 * Defines the run pointer and sends text to the pager or the report.
 */
#include "run_state.h"

#include "console.h"
#include "pager.h"

collector_run* current_run = nullptr;

void show(collector_run& run, std::string_view text, int colour) {
  page_print(text, colour, &run.paging_line_count, &run.paging_enabled);
}

void report(collector_run& run, std::string_view text) {
  if (run.options.report_on) run.streams.ReportFile.write(text);
}

// Narrowing to 32 bits first keeps the sign where long is wider: 0xFFFFFFFF gives -1.
long id_signed(const object_id& id) {
  return static_cast<long>(static_cast<int32_t>(id.little_endian()));
}
