/*
 * Turns the input's settings into run options, then goes through client start, session setup,
 * report, restore and summary, each stage reached only if the one before succeeded. The release at
 * the end follows either way.
 */
#include "restore_fuzz_run.h"

#include <memory>

#include "migration_map.h"
#include "report.h"
#include "run_control.h"
#include "run_state.h"
#include "session.h"

namespace pass_fuzz {

void restore_once(const input_settings& settings, bool trustees, bool owner_irm) {
  const auto run = std::make_unique<restore_run>();
  // A bare pointer to the run owned here, so it is cleared before the return destroys the run.
  current_run = run.get();
  run_options& options = run->options;
  options.server_name = settings.server_name;
  options.bindery_mode = settings.bindery_mode;
  options.back_to_3x = settings.back_to_3x;
  options.report_on = settings.report_on;
  options.debug_flag = settings.debug_flag;
  options.no_trustee = !trustees;
  options.process_owner = owner_irm && settings.process_owner;
  options.process_irm = owner_irm && settings.process_irm;
  options.trustee_file_name = world_path("TRUSTEE.DAT");
  options.owner_irm_file_name = world_path("OWNER.IRM");
  options.report_file_name = world_path("QVLOAD.RPT");

  if (settings.use_map) {
    options.map_file_name = world_path(map_file_name);
    // An empty return means the map was accepted; otherwise the process ends.
    if (!read_map_file(options.map_file_name, run->map).empty())
      world_failed("the world's migration map is refused");
  }
  if (session_init_client().how == session_end::go_on) {
    const session_result set_up =
        session_set_up(run->session, session_flavour::restorer, options.server_name,
                       options.bindery_mode, options.debug_flag);
    options.name_context = run->session.saved_name_context;
    // Evaluated left to right: with report_on false open_report is skipped, and a failed open
    // keeps restore_data_set from running.
    if (set_up.how == session_end::go_on && (!options.report_on || open_report(*run)) &&
        restore_data_set(*run))
      write_run_summary(*run);
  }
  session_release(run->session);
  run->trustee_file.file.close();
  run->owner_irm_file.file.close();
  run->report.close();
  current_run = nullptr;
}

}  // namespace pass_fuzz
