// QVCHECK's command line, banner and usage text. Scanning fills
// check_options only and prints its refusal lines plainly; the banner and
// the usage text go to the console. Single-threaded: the option scanner
// keeps its place in globals (options.h).
#pragma once

#include "run_state.h"

// The longest server name the run accepts, as QVLOAD's.
constexpr std::size_t server_name_limit = 51;

// What scanning the command line came to.
enum class command_line_result {
  go_on,    // check server_name
  usage,    // -h, -H or -?: the usage text, exit 0
  refused,  // a wrong option or argument: its line was printed, exit 2
};

// Scans the options into options (which must hold the start values). A
// letter the program does not know, -s without a name or with a name that
// is blank or longer than its field ("Missing name for -s parameter"), a
// name without a code page 437 form (its line), and no -s at all ("Must
// specify a server name [-s].") are refused; so is -t without -o or -i
// ("Nothing to check: -t without -o or -i."), and so is an argument that is
// not an option ("Unexpected argument [%s]."). The lines are printed
// plainly, with "Usage: QVCHECK -s server [options]; QVCHECK -? lists
// them." after them.
command_line_result scan_command_line(int argc, char* argv[], check_options& options);

// The banner, in the error colour.
void show_banner(check_run& run);

// The usage text: every option, the line grammar and the exit codes, in
// the success colour.
void show_usage(check_run& run);
