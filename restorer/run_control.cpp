#include "run_control.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "colour.h"
#include "command_line.h"
#include "console.h"
#include "keyboard.h"
#include "owner_irm_pass.h"
#include "report.h"
#include "run_output.h"
#include "text.h"
#include "trustee_pass.h"

restore_run* current_run = nullptr;

namespace {

// Runs inside read_key when ESC is read (at the key waits, the poll at the
// start of each pass, and the last key wait): the key wait returns ESC and
// the run ends as soon as control is back in the run order.
void esc_handler() {
  if (current_run) request_end(*current_run, 1);
}

// A session step's verdict, acted on at once.
void act_on(restore_run& run, const session_result& result) {
  if (result.how == session_end::exit_now) std::exit(result.exit_code);
  if (result.how == session_end::end_run) end_run(run, result.exit_code);
}

// Ends the run when one of its parts asked for it.
void end_if_requested(restore_run& run) {
  if (run.end.requested) end_run(run, run.end.exit_code);
}

void close_files(restore_run& run) {
  run.trustee_file.file.close();
  run.owner_irm_file.file.close();
  run.report.close();
}

// In migration mode the names are read relative to the workstation's own
// context, which the console shows.
void show_migration_mode(restore_run& run) {
  show(run, "(Migration/Bindery mode - ", colour::success);
  if (run.options.back_to_3x) show(run, " [3x mode] ", colour::warning);
  show(run, format_text("Workstation name context = <%s>)\n\n", run.options.name_context.c_str()),
       colour::success);
}

// -m: the whole map read and checked before the session is set up, so a
// map that cannot be used ends the run before anything is asked of the
// server. False, with every refusal shown, when it cannot be used.
bool read_map(restore_run& run) {
  const std::vector<std::string> errors = read_map_file(run.options.map_file_name, run.map);
  for (const std::string& line : errors) show(run, line, colour::error);
  return errors.empty();
}

// The banner, then the usage text when the command line asked for it or
// named no server. False when the run goes no further (the usage was shown).
bool show_start(restore_run& run, int usage_reasons) {
  screen_control(1);
  clear_screen();
  show_banner(run);
  if (run.options.server_name == "**") {
    show_missing_server(run);
    ++usage_reasons;
  }
  if (usage_reasons == 0) return true;
  show_usage(run);
  screen_control(2);
  return false;
}

}  // namespace

bool restore_data_set(restore_run& run) {
  set_key_handler(key_esc, esc_handler, key_esc);
  run.options.pass_in_progress = true;
  run.counters = restore_counters{};
  if (!run.options.no_trustee && !trustee_pass(run)) return false;
  if ((run.options.process_owner || run.options.process_irm) && !owner_irm_pass(run)) return false;
  run.options.pass_in_progress = false;
  return true;
}

void end_run(restore_run& run, int code) {
  session_release(run.session);
  if (run.options.pass_in_progress) {
    if (run.report.is_open()) {
      run.report.write("\n\n ** Process aborted by user. ");
      run.report.write("Data may be incomplete **\n\n");
    }
    show(run, "\nProcess aborted by user. ", colour::warning);
    show(run, "Data may be incomplete.\n", colour::warning);
  }
  close_files(run);
  screen_control(2);
  console_flush();
  std::exit(code);
}

int run_restorer(restore_run& run, int argc, char* argv[]) {
  current_run = &run;

  act_on(run, session_init_client());

  const int usage_reasons = scan_command_line(argc, argv, run.options);
  if (usage_reasons == command_line_refused) return 1;
  console_set_debug(run.options.debug_flag);
  if (!show_start(run, usage_reasons)) return 0;
  if (!run.options.map_file_name.empty() && !read_map(run)) {
    screen_control(2);
    return 1;
  }

  act_on(run, session_set_up(run.session, session_flavour::restorer, run.options.server_name,
                             run.options.bindery_mode, run.options.debug_flag));
  run.options.name_context = run.session.saved_name_context;

  // One data set, number 1.
  if (run.options.report_on && !open_report(run)) end_if_requested(run);
  if (run.options.bindery_mode) show_migration_mode(run);
  keyboard_take_abort_signals();
  if (!restore_data_set(run)) end_if_requested(run);

  plain_printf("\n\nProcessing complete.\n");
  plain_printf("<Press a key to continue> ");
  wait_any_key();
  end_if_requested(run);

  const bool report_written = write_run_summary(run);
  act_on(run,
         session_restore_primary(run.session, session_flavour::restorer, run.options.debug_flag));
  close_files(run);
  end_run(run, report_written ? 0 : 1);
}
