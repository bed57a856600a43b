// The restorer's run order from start to exit, its exit routine and the
// output calls every part of the run uses.
#pragma once

#include <string_view>

#include "run_state.h"

// The whole run on the caller's run state, which becomes current_run. Returns
// the exit code after the usage text; every other ending exits through
// end_run or, before the session exists, at once.
int run_restorer(restore_run& run, int argc, char* argv[]);

// The single way out once the session exists: releases the unicode tables
// and the context, writes and shows the abort notice while a pass is in
// progress, closes every file, ends the screen and exits with code. The
// primary connection is left as it is.
[[noreturn]] void end_run(restore_run& run, int code);

// Shows text with page_print in colour and, with -r, writes it unchanged to
// the report.
void show_and_record(restore_run& run, std::string_view text, int colour);

// Shows text with page_print in colour (console only).
void show(restore_run& run, std::string_view text, int colour);

// With -r, writes text to the report (nothing on the console).
void record_line(restore_run& run, std::string_view text);

// Plain console output and, with -r, the same text in the report.
void print_and_record(restore_run& run, std::string_view text);

// Ends the run with the abort notice when the user asked for it with Ctrl-C
// or SIGTERM since the last check (an ESC that no key read has delivered).
void take_pending_abort(restore_run& run);
