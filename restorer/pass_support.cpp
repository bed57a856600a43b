/*
 * Carries the steps of a restore pass that surround the reading of its data file: opening it,
 * marking progress, reporting failures and creating directories. start_pass has to succeed before
 * the first read, since it opens the reader and sets its echo; the message functions are then
 * called as records arrive. A stop is only noted through request_end, so control comes back and
 * the caller must test run.end.requested before it goes on. The run's options and its count of
 * shown lines link the calls.
 */
#include "pass_support.h"

#include "client.h"
#include "colour.h"
#include "console.h"
#include "keyboard.h"
#include "pager.h"
#include "record_reader.h"
#include "refusals.h"
#include "run_output.h"
#include "text.h"

namespace {

// The character byte the key waits return for ESC.
constexpr int escape_character = 0x1B;

}  // namespace

name_lookup name_lookup_of(const restore_run& run) {
  return {run.session.context, run.session.connection, run.options.bindery_mode,
          run.options.back_to_3x};
}

// The pointer leads into the run itself, so the run must outlive whatever holds it.
migration_map* map_of(restore_run& run) {
  return run.options.map_file_name.empty() ? nullptr : &run.map;
}

void show_progress(restore_run& run, std::string_view mark, int mark_colour) {
  // Not counted as a line shown: a record that shows only its mark says
  // nothing of its own.
  if (!run.options.debug_flag && !run.options.report_on)
    page_print(mark, mark_colour, &run.options.paging_line_count, &run.options.paging_enabled);
}

void show_mapping(restore_run& run, long lines_before, const map_rule* rule, std::string_view saved,
                  std::string_view mapped) {
  if (!rule || run.lines_shown == lines_before) return;
  // "     (mapped: %s -> %s)", put together by hand: every record may have one.
  std::string line = "     (mapped: ";
  // The 6 covers " -> " (4) and the closing parenthesis with its newline (2). With the 14
  // characters already in line, a saved name of 5 and a mapped one of 6 reserve 31, the exact
  // final length.
  line.reserve(line.size() + saved.size() + mapped.size() + 6);
  line += saved;
  line += " -> ";
  line += mapped;
  line += ")\n";
  show_and_record(run, line, colour::normal);
}

// The newline depends on the same two options as the marks in show_progress, so both tests must
// change together. It is shown but not recorded, because the marks never reach the report.
void show_refusal(restore_run& run, std::string_view reason) {
  // On a line of its own after the progress marks.
  if (!run.options.debug_flag && !run.options.report_on) show(run, "\n", colour::normal);
  show_and_record(run, refusal_line(reason), colour::error);
}

void show_listing_failure(restore_run& run, const record_target& target) {
  show_and_record(
      run,
      format_text(" *** Listing of [%s] failed: 0x%x (%d)\n", target.listed_directory.c_str(),
                  static_cast<unsigned>(target.code), target.code),
      colour::error);
}

void report_lookup_failure(restore_run& run, std::string_view name, nw_code code) {
  // A string_view need not end in a null character, which %s relies on, hence the copy.
  const std::string text(name);
  print_and_record(
      run, format_text("NWDSMapNameToID returned 0x%x (%d)\n", static_cast<unsigned>(code), code));
  print_and_record(run, format_text("when tring to map <%s>\n", text.c_str()));
}

void report_erase_from_d() {
  plain_printf("D used instead of E.\n");
  plain_printf("Erase assumed.\n");
}

void warn_bindery_keyword(restore_run& run, std::string_view file_name) {
  show_and_record(run, "\nWARNING: ", colour::warning);
  show_and_record(run, "Bindery_Mode keyword found in ", colour::error);
  show_and_record(
      run, format_text("data file (%.*s)\n", static_cast<int>(file_name.size()), file_name.data()),
      colour::error);
  show_and_record(run, "but -B flag not used!!\n", colour::error);
  // The prompt is only shown, so the report keeps the warning without the question.
  show(run, "\nPress a key to continue ", colour::error);
  show(run, "or ESC to abort... ", colour::error);
  // A decision: without a keyboard (the end of scripted input) it is ESC,
  // so a bindery save is never applied in NDS mode on its own.
  if (wait_decision_key("\nPress a key to continue or ESC to abort... ") == escape_character)
    request_end(run, 1);
}

void note_create_directory(restore_run& run) {
  if (run.options.debug_flag) plain_write(" ** Create_Directory **\n\n");
  record_line(run, " ** Create_Directory **\n\n");
}

void note_long_names(restore_run& run) {
  // Nothing here clears the option again, so one file with the keyword is enough for the summary
  // to mention long names.
  run.options.long_name_support = true;
  print_and_record(run, " ** Enabling Long Name Support **\n\n");
}

bool start_pass(restore_run& run, data_file_reader& reader, const std::string& file_name,
                const bool* echo_to_report) {
  if (wait_key(1) == escape_character) request_end(run, 1);
  // Testing the run's end instead of the key also stops a pass when the end was requested earlier.
  if (run.end.requested) return false;
  run_options& options = run.options;
  if (options.debug_flag) plain_printf("Opening [%s] for input.\n", file_name.c_str());
  if (!reader.file.open(file_name)) {
    plain_printf("Error opening [%s] for input.\n", file_name.c_str());
    request_end(run, 1);
    return false;
  }
  reader.line_number = 0;
  // Cleared first, so a callback left in the reader by an earlier use cannot echo when debug mode
  // is off.
  reader.echo = nullptr;
  if (options.debug_flag) {
    restore_run* const echo_run = &run;
    // The callback keeps bare pointers to the run and the flag, so both must live as long as lines
    // are read through it. The flag is looked at afresh for each line, which lets the reading
    // switch recording on or off midway.
    reader.echo = [echo_run, echo_to_report](int number, const std::string& text) {
      const std::string line = format_text("[Line # %d] = <%s>\n", number, text.c_str());
      plain_write(line);
      if (echo_to_report && *echo_to_report) record_line(*echo_run, line);
    };
  }
  if (options.report_on) {
    options.paging_line_count = 0;
    options.paging_enabled = 1;
  }
  return true;
}

void take_pending_abort(restore_run& run) {
  if (abort_requested()) request_end(run, 1);
}

void report_read_error(restore_run& run, const data_file_reader& reader) {
  print_and_record(run, format_text("Error reading [%s]: %s.\n", reader.file.path().c_str(),
                                    reader.file.error_text().c_str()));
  request_end(run, 1);
}

void report_release_failure(restore_run& run, nw_code code) {
  print_and_record(run, "NWDeallocateDirectoryHandle ");
  print_and_record(run, format_text("returned: 0x%x (%d)\n", static_cast<unsigned>(code), code));
}

void report_missing_directory_code(restore_run& run, nw_code code) {
  print_and_record(run, "NWScanFileInformation2 ");
  print_and_record(run, format_text("failed: 0x%x (%d)\n\n", static_cast<unsigned>(code), code));
}

nw_code create_missing_directory(restore_run& run, long_path_resolver* resolver,
                                 std::string_view record_path, record_target& target) {
  // Without a parent directory nothing is created, and the caller gets the code already stored in
  // the target.
  if (!target.parent_found) return target.code;
  const nw_code code = nw_create_directory(run.session.connection, 0, target.path, 0xFF);
  // On this return the target is left as it was, found included, even when the creation succeeded
  // without a resolver.
  if (code != nw_success || !resolver) return code;
  // The parent must be forgotten before the path is resolved again; otherwise the resolver could
  // answer from what it knew before the directory existed.
  resolver->forget_directory(target.parent);
  record_target created = resolve_target(run.session.connection, resolver, record_path);
  // If the new directory is still not found, the target keeps the path used to create it and is
  // marked found all the same, since the creation succeeded.
  if (created.found) target = created;
  target.found = true;
  return code;
}
