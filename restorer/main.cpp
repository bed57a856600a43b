// QVLOAD: puts the trustee assignments, owners and inherited rights masks
// that QVSAVE saved back onto a NetWare server.
#include "run_control.h"
#include "run_state.h"
#include "terminal.h"

int main(int argc, char* argv[]) {
  // A closed console or a signal never leaves the terminal raw or kills the
  // restore half-done.
  terminal_install_signal_handlers();
  // The one run state of the process; end_run leaves the process without
  // returning here, so it is never destroyed while the ESC handler can reach it.
  static restore_run run;
  return run_restorer(run, argc, argv);
}
