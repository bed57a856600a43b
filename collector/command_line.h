// The collector's command line: the option scan into run_options and the
// data set, the ZAP activation behind its access code, the banner and the
// usage text. The scan fills the run's own state (collector_run) and prints
// its refusals on plain standard output; the caller decides the exit.
#pragma once

#include "run_state.h"

// How the option scan ended.
struct command_line_result {
  int errors = 0;         // options refused; any error leads to the usage text
  bool exit_now = false;  // a wrong ZAP access code, or a name that has no code
                          // page 437 form: exit at once with exit_code
  int exit_code = 0;
};

// Applies the defaults and scans argv with the collector's option string.
// Every message of option processing is a plain line, printed when its option
// is met. An argument longer than its field is refused with the message of a
// blank one. The names of -s, -v, -p and -n are converted from UTF-8 to code
// page 437; one that cannot be is refused with its line as exit_now with 1.
// -Z asks for the access code (QVSAVE_ZAP_CODE, four digits; when it is unset
// or malformed every typed code is refused) and reports a refusal as exit_now
// with 1, having printed its message.
command_line_result scan_command_line(collector_run& run, int argc, char* argv[]);

// Starts the screen and writes the banner; then, when no server was given or
// an option was refused, the usage text. Returns true when the usage text
// was shown (the screen is then ended and the program exits with 0).
bool show_banner(collector_run& run, int errors);
