// The restorer's output and record sink: every text the run shows on the
// console and, with -r, writes unchanged to QVLOAD.RPT goes through these
// calls. They count the texts shown (run.lines_shown: a record that showed
// none gets no line about its mapping either) and never end the run: the
// page prompt's ESC is not acted on, the restore goes on as it always did.
// Single-threaded, like the console and the client beneath them.
#pragma once

#include <string_view>

#include "run_state.h"

// Shows text with page_print in colour (console only).
void show(restore_run& run, std::string_view text, int colour);

// With -r, writes text to the report (nothing on the console).
void record_line(restore_run& run, std::string_view text);

// Shows text with page_print in colour and, with -r, writes it unchanged to
// the report.
void show_and_record(restore_run& run, std::string_view text, int colour);

// Plain console output and, with -r, the same text in the report.
void print_and_record(restore_run& run, std::string_view text);
