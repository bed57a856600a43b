/*
 * Sends scan messages to standard output, the report or both, leaving it to report() to skip a
 * report that is off.
 */
#include "scan_output.h"

#include <string>

#include "console.h"
#include "text.h"

void stdout_and_report(collector_run& run, std::string_view text) {
  plain_write(text);
  report(run, text);
}

void debug_line(collector_run& run, std::string_view text) {
  if (run.options.debug_flag) plain_write(text);
}

void report_pathname(collector_run& run, std::string_view pathname) {
  std::string text = "[";
  text += pathname;
  text += "]\n";
  report(run, text);
}

// Prints only: name_in_bindery itself sets objectName to the unknown name, adds the path line and
// counts the error.
void report_bindery_lookup_failure(collector_run& run, int32_t status, const object_id& id) {
  stdout_and_report(run,
                    format_text("NWGetObjectName returned 0x%x (%d)\n", code_hex(status), status));
  stdout_and_report(run, format_text("BINid = <%ld>\n", id_signed(id)));
  stdout_and_report(run, "objectName mapped to [Unknown]\n");
}
