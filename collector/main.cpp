// QVSAVE, the collector: saves the trustee assignments of a volume path, and
// on request its owners and inherited rights masks, a report and a rights
// batch file.
#include <cstdlib>

#include "command_line.h"
#include "console.h"
#include "run_control.h"
#include "run_state.h"
#include "session.h"
#include "terminal.h"

int main(int argc, char* argv[]) {
  // A closed console or a signal never leaves the terminal raw or kills the
  // save half-written.
  terminal_install_signal_handlers();
  static collector_run run;
  current_run = &run;

  // A save only reads the network, so one that cannot be written will do
  // (ZAP mode's removals then fail one by one, each reported).
  const session_result client = session_init_client(nw_access::read);
  if (client.how != session_end::go_on) return client.exit_code;

  const command_line_result options = scan_command_line(run, argc, argv);
  if (options.exit_now) return options.exit_code;
  console_set_debug(run.options.debug_flag);
  if (show_banner(run, options.errors)) return 0;

  // Reporting on one object never writes OWNER.IRM and never removes anything.
  run_options& o = run.options;
  if (o.search_mode) {
    o.save_ownership = false;
    o.save_irm = false;
    o.zap_mode = false;
  }

  const session_result session = session_set_up(run.session, session_flavour::collector,
                                                o.server_name, o.bindery_mode, o.debug_flag);
  if (session.how == session_end::exit_now) std::exit(session.exit_code);
  if (session.how == session_end::end_run) end_run(run, session.exit_code);

  process_data_set(run);
  end_run(run, 0);
}
