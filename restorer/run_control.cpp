#include "run_control.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "keyboard.h"
#include "owner_irm_pass.h"
#include "report.h"
#include "trustee_pass.h"

restore_run* current_run = nullptr;

namespace {

// Runs inside read_key when ESC is read (at the key waits, the poll at the
// start of each pass, and the last key wait); it never returns.
void esc_handler() {
  end_run(*current_run, 1);
}

// A session step's verdict, acted on at once.
void act_on(restore_run& run, const session_result& result) {
  if (result.how == session_end::exit_now) std::exit(result.exit_code);
  if (result.how == session_end::end_run) end_run(run, result.exit_code);
}

void close_files(restore_run& run) {
  run.trustee_file.file.close();
  run.owner_irm_file.file.close();
  run.report.close();
}

// In migration mode the names are read relative to the workstation's own
// context, which the console shows.
void show_migration_mode(restore_run& run) {
  show(run, "(Migration/Bindery mode - ", 10);
  if (run.options.back_to_3x) show(run, " [3x mode] ", 14);
  show(run, format_text("Workstation name context = <%s>)\n\n", run.options.name_context.c_str()),
       10);
}

// -m: the whole map read and checked before the session is set up, so a
// map that cannot be used ends the run before anything is asked of the
// server. False, with every refusal shown, when it cannot be used.
bool read_map(restore_run& run) {
  const std::vector<std::string> errors = read_map_file(run.options.map_file_name, run.map);
  for (const std::string& line : errors) show(run, line, 12);
  return errors.empty();
}

}  // namespace

namespace {

// Whether text says something: not an empty line or the end of one.
bool says_something(std::string_view text) {
  return text.find_first_not_of('\n') != std::string_view::npos;
}

}  // namespace

void show(restore_run& run, std::string_view text, int colour) {
  if (says_something(text)) ++run.lines_shown;
  page_print(text, colour, &run.options.paging_line_count, &run.options.paging_enabled);
}

void record_line(restore_run& run, std::string_view text) {
  if (run.options.report_on && run.report.is_open()) run.report.write(text);
}

void show_and_record(restore_run& run, std::string_view text, int colour) {
  show(run, text, colour);
  record_line(run, text);
}

void print_and_record(restore_run& run, std::string_view text) {
  if (says_something(text)) ++run.lines_shown;
  plain_write(text);
  record_line(run, text);
}

void take_pending_abort(restore_run& run) {
  if (abort_requested()) end_run(run, 1);
}

void end_run(restore_run& run, int code) {
  session_release(run.session);
  if (run.options.pass_in_progress) {
    if (run.report.is_open()) {
      run.report.write("\n\n ** Process aborted by user. ");
      run.report.write("Data may be incomplete **\n\n");
    }
    show(run, "\nProcess aborted by user. ", 14);
    show(run, "Data may be incomplete.\n", 14);
  }
  close_files(run);
  screen_control(2);
  console_flush();
  std::exit(code);
}

int run_restorer(restore_run& run, int argc, char* argv[]) {
  current_run = &run;

  act_on(run, session_init_client());

  int usage_reasons = scan_command_line(argc, argv, run.options);
  if (usage_reasons == command_line_refused) return 1;
  console_set_debug(run.options.debug_flag);

  screen_control(1);
  clear_screen();
  show_banner(run);
  if (run.options.server_name == "**") {
    show_missing_server(run);
    ++usage_reasons;
  }
  if (usage_reasons > 0) {
    show_usage(run);
    screen_control(2);
    return 0;
  }
  if (!run.options.map_file_name.empty() && !read_map(run)) {
    screen_control(2);
    return 1;
  }

  act_on(run, session_set_up(run.session, session_flavour::restorer, run.options.server_name,
                             run.options.bindery_mode, run.options.debug_flag));
  run.options.name_context = run.session.saved_name_context;

  // One data set, number 1.
  if (run.options.report_on) open_report(run);
  if (run.options.bindery_mode) show_migration_mode(run);
  set_key_handler(key_esc, esc_handler, key_esc);
  keyboard_take_abort_signals();

  run.options.pass_in_progress = true;
  run.counters = restore_counters{};
  if (!run.options.no_trustee) trustee_pass(run);
  if (run.options.process_owner || run.options.process_irm) owner_irm_pass(run);
  run.options.pass_in_progress = false;

  plain_printf("\n\nProcessing complete.\n");
  plain_printf("<Press a key to continue> ");
  wait_any_key();

  write_run_summary(run);
  act_on(run,
         session_restore_primary(run.session, session_flavour::restorer, run.options.debug_flag));
  close_files(run);
  end_run(run, 0);
}
