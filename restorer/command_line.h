// The restorer's command line, banner and usage text. Scanning fills
// run_options only and prints its refusal lines plainly; the banner and the
// usage text go to the console. Single-threaded: the option scanner keeps
// its place in globals (options.h).
#pragma once

#include "run_state.h"

// The longest server name the run accepts (NetWare's own names are shorter).
constexpr std::size_t server_name_limit = 51;

// What scan_command_line returns when the run must end at once with exit
// code 1: the -s name has no code page 437 form (its line is printed).
constexpr int command_line_refused = -1;

// Scans the options into options (which must hold the start values) and
// returns the number of reasons for the usage text (0: the run can go on,
// unless no server was named), or command_line_refused. "Missing name for -s
// parameter" is printed plainly when it is met.
int scan_command_line(int argc, char* argv[], run_options& options);

// The banner, in the error colour.
void show_banner(restore_run& run);

// "Must specify a server name [-s]." in the error colour.
void show_missing_server(restore_run& run);

// The usage text, in the success colour.
void show_usage(restore_run& run);
