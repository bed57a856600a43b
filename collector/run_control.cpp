/*
 * Takes one data set from its settings to finished output files, and ends the run on failure or
 * abort. process_data_set checks the start path and search name, opens the files, hands walk_tree
 * the two per-item steps, then writes the summary and moves the files into place. Two flags kept
 * in run tell end_run what to do with the files: item.scan_in_progress is true during the walk,
 * and streams.settled means they are already dealt with. Moving a step across a change of these
 * flags changes what an early exit leaves on disk.
 */
#include "run_control.h"

#include <cstdlib>
#include <string>

#include "batch_file.h"
#include "client.h"
#include "clock.h"
#include "console.h"
#include "keyboard.h"
#include "output_files.h"
#include "owner_irm_file.h"
#include "progress.h"
#include "report.h"
#include "text.h"
#include "trustee_file.h"
#include "walk.h"

namespace {

constexpr std::string_view skipped_set_marker = "(*NONE*)";

void open_failed(std::string_view name) {
  // A string_view need not end in a null byte, so the length goes along as the precision, which
  // printf expects as an int.
  plain_printf("Error opening [%.*s] for output. File busy?\n", static_cast<int>(name.size()),
               name.data());
}

// The server must know the start path, or the run ends here.
void validate_start_path(collector_run& run) {
  // The handle is just a probe, given back at once on success: the scans pass directory handle 0
  // and full paths instead.
  nw_directory_handle handle = 0;
  const nw_code code =
      NWAllocTemporaryDirectoryHandle(run.session.connection, 0, run.start_path, handle, nullptr);
  if (code != nw_success) {
    plain_printf("NWAllocTemporaryDirectoryHandle failed: 0x%x (%d)\n", code_hex(code), code);
    plain_write("Check for valid path specification.\n");
    plain_printf("[%s] is invalid. Exiting ...\n", run.start_path.c_str());
    end_run(run, 1);
  }
  NWDeallocateDirectoryHandle(run.session.connection, handle);
}

// In NDS mode the search name (-n) is compared in its canonical form; one
// the tree does not know ends the run.
void canonicalise_search_name(collector_run& run) {
  run_options& o = run.options;
  if (o.search_mode && !o.bindery_mode && !equals_ignore_case(o.SearchName, "[Supervisor]")) {
    std::string canonical;
    const nw_code code = NWDSCanonicalizeName(run.session.context, o.SearchName, canonical);
    if (code != nw_success) {
      plain_printf("NWDSCanonicalizeName (main) returned 0x%x (%d)\n", code_hex(code), code);
      plain_printf("Please ensure [%s] is a valid NDS object.\n", o.SearchName.c_str());
      end_run(run, 1);
    }
    o.SearchName = std::move(canonical);
  }
  if (o.debug_flag) plain_printf("(canon)SearchName = <%s>\n", o.SearchName.c_str());
}

// What the headers of the run's files say about it; the fields point into
// run and into the date and time texts.
run_header_fields describe_run(const collector_run& run, std::string_view date,
                               std::string_view time) {
  const run_options& o = run.options;
  run_header_fields fields;
  fields.server_name = o.server_name;
  fields.date = date;
  fields.time = time;
  fields.bindery_mode = o.bindery_mode;
  fields.long_names = o.long_names;
  fields.scan_dirs = o.scan_dirs;
  fields.scan_files = o.scan_files;
  return fields;
}

// Failing to open a file is fatal except for the batch file. A search opens no TRUSTEE.DAT, since
// record_entry writes no records then, but it can still write OWNER.IRM, which depends on the
// ownership and IRM options alone.
void open_output_files(collector_run& run) {
  run_options& o = run.options;
  output_streams& files = run.streams;
  const data_set_entry& set = run.data_sets[0];
  // Date and time are held in locals because described points into them; they must outlive the
  // last header written below. Taking them once also gives the headers the same moment.
  const std::string date = date_text();
  const std::string time = time_text(1);
  const run_header_fields described = describe_run(run, date, time);

  note_unfinished_files(run);
  if (!o.search_mode && !open_output_file(run, output_kind::trustee, dos_text_file::mode::create)) {
    open_failed(trustee_file_name);
    std::exit(1);
  }
  if (o.report_on) {
    const auto how = o.append_report ? dos_text_file::mode::append : dos_text_file::mode::create;
    if (!open_output_file(run, output_kind::report, how)) {
      open_failed(report_file_name);
      end_run(run, 1);
    }
    write_report_header(run, described);
  }
  show(run, o.bindery_mode ? "(Operating in Bindery Mode)\n\n" : "\n\n", colour::warning);
  if (o.search_mode) {
    show(run, "Reporting directory/file trustee ", colour::normal);
    show(run, format_text("information for [%s].\n", o.SearchName.c_str()), colour::normal);
    show(run,
         format_text("Starting path is [%s/%s].\n", o.server_name.c_str(), run.start_path.c_str()),
         colour::normal);
  } else {
    trustee_header_fields header;
    // Assigns just the base part of the header, so the fields common to the run's files are copied
    // in one go and the ones specific to this file follow.
    static_cast<run_header_fields&>(header) = described;
    header.volume = set.volume;
    header.start_path = run.start_path;
    header.zap_mode = o.zap_mode;
    write_trustee_header(files.TrusteeFile, header);
    show(run, " Reading ", colour::normal);
    show(run, "File Trustee information from ", colour::normal);
    show(run,
         format_text("[%s/%s]\ninto [%.*s].\n", o.server_name.c_str(), run.start_path.c_str(),
                     static_cast<int>(trustee_file_name.size()), trustee_file_name.data()),
         colour::normal);
  }
  if (o.save_irm || o.save_ownership) {
    if (!open_output_file(run, output_kind::owner_irm, dos_text_file::mode::create)) {
      open_failed(owner_irm_file_name);
      // scan_in_progress is still false here, so end_run drops a TRUSTEE.DAT already begun and the
      // previous one stays.
      end_run(run, 1);
    }
    owner_irm_header_fields header;
    static_cast<run_header_fields&>(header) = described;
    header.save_ownership = o.save_ownership;
    header.save_irm = o.save_irm;
    write_owner_irm_header(files.OwnerIRMFile, header);
    if (o.save_ownership) show(run, "Recording ownership. ", colour::normal);
    if (o.save_irm) show(run, "Recording IRM. ", colour::normal);
    if (o.report_on) write_report_owner_irm_line(run);
  }
  if (o.long_names) show(run, "Enable long name support. ", colour::normal);
  show(run, "\n\n", colour::normal);
  if (o.batch_on) {
    if (!open_output_file(run, output_kind::batch, dos_text_file::mode::create)) {
      show(run, "NO FUDGE POSSIBLE. Can't open batchjob.bat for output.\n\n", colour::alarm);
      // The run goes on without the batch file; record_entry tests this flag before it writes a
      // batch line.
      o.batch_on = false;
    } else if (o.bindery_mode) {
      // Its lines take NDS names, which a bindery run does not have.
      show(run, "Bindery mode: no lines are written to batchjob.bat (lrights takes NDS names).\n",
           colour::warning);
    }
  }
}

}  // namespace

void process_data_set(collector_run& run) {
  run_options& o = run.options;
  data_set_entry& set = run.data_sets[0];
  run.set_number = 1;
  if (equals_ignore_case(set.volume, skipped_set_marker) ||
      equals_ignore_case(set.path, skipped_set_marker))
    return;
  // Changed in the set itself, so the TRUSTEE.DAT header shows the colon too: volume "SYS" with
  // path "public" gives the start path "SYS:PUBLIC".
  if (set.volume.find(':') == std::string::npos) {
    set.volume += ':';
    if (o.debug_flag) plain_write("Missing colon after volume name appended.\n");
  }
  run.start_path = to_upper_ascii(set.volume + set.path);
  // Both checks precede the opening of the files, so a bad path or name ends the run before any
  // output is begun.
  validate_start_path(run);
  canonicalise_search_name(run);
  open_output_files(run);

  set_key_handler(key_esc, esc_handler, 0);
  keyboard_take_abort_signals();
  // Set once the files are open and have their headers: from here end_run takes the abort branch
  // and adds trailers to them.
  run.item.scan_in_progress = true;
  run.counters = run_counters{};

  std::string start_directory = run.start_path;
  // walk_tree appends names directly, so its directory must end in a backslash: "SYS:PUBLIC"
  // becomes "SYS:PUBLIC\", while path "\" already gives "SYS:\".
  if (set.path != "\\") start_directory += '\\';
  run.item.item_is_directory = true;
  run.counters.files_scanned = walk_tree(run, start_directory, "*.*", search_hidden_system,
                                         per_directory_step, per_file_step);
  if (!o.debug_flag) finish_progress(run);

  // Cleared before the summary, so a failure while it is written drops the files instead of
  // marking them as aborted.
  run.item.scan_in_progress = false;
  // walk_tree counts files even when per_file_step returns at once: 40 files met with file
  // scanning off would otherwise be reported as 40 scanned.
  if (!o.scan_files) run.counters.files_scanned = 0;
  if (!o.scan_dirs) run.counters.dirs_scanned = 0;
  write_run_summary(run);
  // The files are finished: a failure from here on (restoring the primary
  // connection) leaves them in place.
  move_output_files_into_place(run);
  show_summary_end(run);
  const session_result restored =
      session_restore_primary(run.session, session_flavour::collector, o.debug_flag);
  if (restored.how != session_end::go_on) end_run(run, restored.exit_code);
}

// An interrupted walk keeps its files, with trailers; an earlier failure, or one before the files
// are settled, drops them; settled files are left alone. The is_open tests matter because the
// options decide which files exist.
void end_run(collector_run& run, int exit_code) {
  session_release(run.session);
  if (run.item.scan_in_progress) {
    // A write that failed before the abort ends the run as a failure.
    check_output_files(run);
    if (!run.options.debug_flag) finish_progress(run);
    output_streams& files = run.streams;
    if (files.TrusteeFile.is_open()) write_data_abort_trailer(files.TrusteeFile);
    if (run.options.report_on && files.ReportFile.is_open()) write_report_abort_trailer(run);
    if (files.OwnerIRMFile.is_open()) write_data_abort_trailer(files.OwnerIRMFile);
    // An aborted save still replaces the previous one, marked as incomplete.
    // The walk counts as running until then: a write that fails only now
    // still ends the progress line before it says so.
    move_output_files_into_place(run);
    run.item.scan_in_progress = false;
    show(run, "\n\nProcess aborted by user. ", colour::warning);
    show(run, "Data may be incomplete.\n\n", colour::warning);
    put_dos_char(7);
  } else if (!run.streams.settled) {
    // The run failed before its files were complete: the previous ones stay.
    drop_output_files(run);
  }
  screen_control(2);
  std::exit(exit_code);
}

// Takes no argument, hence the global current_run, which must be set before a key can arrive.
// Control does not return to the walk.
void esc_handler() {
  end_run(*current_run, 1);
}
