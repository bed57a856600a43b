// QVCHECK: compares what TRUSTEE.DAT and OWNER.IRM hold with what a live
// server holds, as QVLOAD would restore them, and changes nothing: a
// preview before a restore and a verification after it.
#include "run_control.h"
#include "run_state.h"
#include "terminal.h"

int main(int argc, char* argv[]) {
  // A closed console or a signal never leaves the terminal raw.
  terminal_install_signal_handlers();
  // The one run state of the process; end_check leaves the process without
  // returning here, so it is never destroyed while the ESC handler can
  // reach it.
  static check_run run;
  return run_checker(run, argc, argv);
}
