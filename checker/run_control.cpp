#include "run_control.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clock.h"
#include "command_line.h"
#include "console.h"
#include "keyboard.h"
#include "owner_irm_check.h"
#include "trustee_check.h"

check_run* current_check = nullptr;

namespace {

// Runs inside read_key when ESC is read (the poll before each line of a
// pass); it never returns.
void esc_handler() {
  abort_check(*current_check);
}

int colour_of(finding_word word) {
  switch (word) {
    case finding_word::missing:
    case finding_word::no_path:
    case finding_word::no_name:
    case finding_word::refused:
      return 12;
    case finding_word::differs:
    case finding_word::owner:
    case finding_word::irm:
      return 14;
    case finding_word::create:
      return 11;
    case finding_word::extra:
      return 13;
    case finding_word::same:
      return 10;
    case finding_word::skipped:
    case finding_word::name:
      return 7;
  }
  return 7;
}

bool only_with_verbose(finding_word word) {
  return word == finding_word::same || word == finding_word::skipped || word == finding_word::name;
}

void close_files(check_run& run) {
  run.trustee_file.file.close();
  run.owner_irm_file.file.close();
  run.report.close();
}

// A data file is opened before anything is compared, so a check that
// cannot read its data says so before its first finding.
void open_data_file(check_run& run, data_file_reader& reader, const std::string& name) {
  if (run.options.debug_flag) plain_printf("Opening [%s] for input.\n", name.c_str());
  if (!reader.file.open(name)) {
    plain_printf("Error opening [%s] for input: %s.\n", name.c_str(),
                 reader.file.error_text().c_str());
    end_check(run, 2);
  }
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

void act_on_session(check_run& run, const session_result& result) {
  if (result.how != session_end::go_on) end_check(run, 2);
}

}  // namespace

void show(check_run& run, std::string_view text, int colour) {
  if (page_print(text, colour, &run.options.paging_line_count, &run.options.paging_enabled) != 0)
    abort_check(run);
}

void show_and_record(check_run& run, std::string_view text, int colour) {
  if (run.options.report_on && run.report.is_open()) run.report.write(text);
  show(run, text, colour);
}

void record_finding(check_run& run, const finding_line& line) {
  const finding_word word = line.word();
  if (word != finding_word::name) run.tally.count(word);
  if (only_with_verbose(word) && !run.options.verbose) return;
  show_and_record(run, line.str(), colour_of(word));
}

void end_if_network_failed(check_run& run, nw_code code) {
  if (code != nw_store_failure) return;
  show_and_record(run,
                  format_text("Cannot check: the network failed: 0x%x (%d).\n",
                              static_cast<unsigned>(code), code),
                  12);
  end_check(run, 2);
}

void poll_for_abort(check_run& run) {
  poll_key();
  if (abort_requested()) abort_check(run);
}

void abort_check(check_run& run) {
  // The line goes out whatever the pager is asked.
  run.options.paging_enabled = 0;
  if (run.options.report_on && run.report.is_open()) run.report.write("Check aborted by user.\n");
  page_print("Check aborted by user.\n", 14, &run.options.paging_line_count,
             &run.options.paging_enabled);
  end_check(run, 2);
}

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
    return 0;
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
    for (const std::string& line : errors) show(run, line, 12);
    if (!errors.empty()) end_check(run, 2);
  }
  act_on_session(run, session_set_up(run.session, session_flavour::checker, options.server_name,
                                     options.bindery_mode, options.debug_flag));
  run.primary_switched = true;

  if (!options.no_trustee) open_data_file(run, run.trustee_file, options.trustee_file_name);
  if (options.process_owner || options.process_irm)
    open_data_file(run, run.owner_irm_file, options.owner_irm_file_name);
  if (options.report_on) open_report(run);
  if (options.bindery_mode)
    show(run,
         format_text("(Migration/Bindery mode - Workstation name context = <%s>)\n",
                     run.session.saved_name_context.c_str()),
         10);
  set_key_handler(key_esc, esc_handler, key_esc);
  keyboard_take_abort_signals();

  if (!options.no_trustee) check_trustees(run);
  if (options.process_owner || options.process_irm) check_owners_and_irms(run);

  // Switched back before the summary, so that the verdict is the last line.
  run.primary_switched = false;
  act_on_session(
      run, session_restore_primary(run.session, session_flavour::checker, options.debug_flag));
  const bool extras = options.extras;
  show_and_record(run,
                  run.tally.summary_text(run.compared, extras,
                                         options.map_file_name.empty() ? nullptr : &run.map),
                  run.tally.differs(extras) ? 14 : 10);
  const int code = run.tally.exit_code(run.compared, extras);
  run.report.close();
  if (options.report_on && run.report.failed()) {
    plain_printf("Error writing [%s]: %s.\n", options.report_file_name.c_str(),
                 std::strerror(run.report.error_number()));
    end_check(run, 2);
  }
  end_check(run, code);
}
