#include "run_control.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check_output.h"
#include "clock.h"
#include "colour.h"
#include "command_line.h"
#include "console.h"
#include "keyboard.h"
#include "owner_irm_check.h"
#include "text.h"
#include "trustee_check.h"

check_run* current_check = nullptr;

namespace {

// Runs inside read_key when ESC is read (the poll before each line of a
// pass): the check's end is requested, and taken once control is back in
// the run order.
void esc_handler() {
  if (current_check) abort_check(*current_check);
}

void close_files(check_run& run) {
  run.trustee_file.file.close();
  run.owner_irm_file.file.close();
  run.report.close();
}

// False, with the end requested, when the file cannot be opened.
bool open_data_file(check_run& run, data_file_reader& reader, const std::string& name) {
  if (run.options.debug_flag) plain_printf("Opening [%s] for input.\n", name.c_str());
  if (reader.file.open(name)) return true;
  plain_printf("Error opening [%s] for input: %s.\n", name.c_str(),
               reader.file.error_text().c_str());
  request_end(run, 2);
  return false;
}

// The report's header; with -a it follows what the file holds.
void open_report(check_run& run) {
  check_options& options = run.options;
  const char* name = options.report_file_name.c_str();
  if (options.debug_flag)
    plain_printf(options.append_report ? "Appending to [%s] for recording.\n"
                                       : "Opening [%s] for recording.\n",
                 name);
  const auto how =
      options.append_report ? dos_text_file::mode::append : dos_text_file::mode::create;
  if (!run.report.open(options.report_file_name, how)) {
    plain_printf("Error opening [%s] for output. File busy?\n", name);
    end_check(run, 2);
  }
  dos_text_file& report = run.report;
  report.printf("# %s %s\n", program_name, program_version);
  report.printf("# File (%s) created on %s at %s.\n", name, date_text().c_str(),
                time_text(1).c_str());
  report.printf("# Target server <%s>.\n", options.server_name.c_str());
  if (options.bindery_mode)
    report.printf("# (Migration/Bindery mode - Workstation name context = <%s>)\n",
                  run.session.saved_name_context.c_str());
  if (options.back_to_3x) report.write("# [ -3 option is used ].\n");
  report.write("#\n");
}

// ESC at a page prompt of the lines shown so far ends the check.
void end_if_requested(check_run& run) {
  if (run.end.requested) end_check(run, run.end.exit_code);
}

void act_on_session(check_run& run, const session_result& result) {
  if (result.how != session_end::go_on) end_check(run, 2);
}

}  // namespace

void end_check(check_run& run, int code) {
  // Once: a failure below must not come back here.
  set_key_handler(key_esc, nullptr, 0);
  if (run.primary_switched) {
    run.primary_switched = false;
    const session_result restored =
        session_restore_primary(run.session, session_flavour::checker, run.options.debug_flag);
    if (restored.how != session_end::go_on) code = 2;
  }
  session_release(run.session);
  close_files(run);
  screen_control(2);
  console_flush();
  std::exit(code);
}

bool open_data_files(check_run& run) {
  const check_options& options = run.options;
  if (!options.no_trustee && !open_data_file(run, run.trustee_file, options.trustee_file_name))
    return false;
  if ((options.process_owner || options.process_irm) &&
      !open_data_file(run, run.owner_irm_file, options.owner_irm_file_name))
    return false;
  return true;
}

bool compare_data_set(check_run& run) {
  const check_options& options = run.options;
  set_key_handler(key_esc, esc_handler, key_esc);
  if (!options.no_trustee && !check_trustees(run)) return false;
  if ((options.process_owner || options.process_irm) && !check_owners_and_irms(run)) return false;
  return true;
}

int run_checker(check_run& run, int argc, char* argv[]) {
  current_check = &run;
  check_options& options = run.options;

  const command_line_result command_line = scan_command_line(argc, argv, options);
  if (command_line == command_line_result::refused) return 2;
  console_set_debug(options.debug_flag);

  if (command_line == command_line_result::usage) {
    screen_control(1);
    clear_screen();
    show_banner(run);
    show_usage(run);
    screen_control(2);
    console_flush();
    // ESC at the usage text's page prompt ends the check as ESC does anywhere.
    return run.end.requested ? run.end.exit_code : 0;
  }

  const session_result client = session_init_client(nw_access::read);
  if (client.how != session_end::go_on) return 2;

  screen_control(1);
  clear_screen();
  show_banner(run);
  // The whole map is read and checked before the session is set up: a map
  // that cannot be used ends the check before the server is asked anything.
  if (!options.map_file_name.empty()) {
    const std::vector<std::string> errors = read_map_file(options.map_file_name, run.map);
    for (const std::string& line : errors) show(run, line, colour::error);
    if (!errors.empty()) end_check(run, 2);
  }
  act_on_session(run, session_set_up(run.session, session_flavour::checker, options.server_name,
                                     options.bindery_mode, options.debug_flag));
  run.primary_switched = true;

  if (!open_data_files(run)) end_if_requested(run);
  if (options.report_on) open_report(run);
  if (options.bindery_mode)
    show(run,
         format_text("(Migration/Bindery mode - Workstation name context = <%s>)\n",
                     run.session.saved_name_context.c_str()),
         colour::success);
  end_if_requested(run);
  keyboard_take_abort_signals();
  if (!compare_data_set(run)) end_if_requested(run);

  // Switched back before the summary, so that the verdict is the last line.
  run.primary_switched = false;
  act_on_session(
      run, session_restore_primary(run.session, session_flavour::checker, options.debug_flag));
  const bool extras = options.extras;
  show_and_record(run,
                  run.tally.summary_text(run.compared, extras,
                                         options.map_file_name.empty() ? nullptr : &run.map),
                  run.tally.differs(extras) ? colour::warning : colour::success);
  end_if_requested(run);
  const int code = run.tally.exit_code(run.compared, extras);
  run.report.close();
  if (options.report_on && run.report.failed()) {
    plain_printf("Error writing [%s]: %s.\n", options.report_file_name.c_str(),
                 std::strerror(run.report.error_number()));
    end_check(run, 2);
  }
  end_check(run, code);
}
