#include "report.h"

#include <cstring>

#include "clock.h"
#include "colour.h"
#include "console.h"
#include "run_output.h"
#include "text.h"

namespace {

constexpr int data_set_number = 1;

// "      *** %ld damaged record%s of unknown kind refused.", only when there
// were such records: refused before their kind (D or F) was read, they
// count in neither group.
void write_records_of_no_kind(restore_run& run, int32_t count) {
  if (count == 0) return;
  show_and_record(run,
                  format_text("      *** %ld damaged record%s of unknown kind refused.\n",
                              static_cast<long>(count), count > 1 ? "s" : ""),
                  colour::warning);
}

// "         *** %ld error%s." ends a made line on the same console line.
void show_errors(restore_run& run, int32_t errors, const char* line_end) {
  show_and_record(run, error_count_text(errors) + line_end, colour::warning);
}

// One group of the trustee block: directories or files; the error count
// ends with line_end.
void write_trustee_group(restore_run& run, const char* kind_words, int32_t found, int32_t made,
                         const char* line_end) {
  show_and_record(run,
                  format_text("      Out of %ld trustee assignments for %s found:\n",
                              static_cast<long>(found), kind_words),
                  colour::normal);
  show_and_record(
      run, format_text("          -- %ld trustee assignments made.", static_cast<long>(made)),
      colour::normal);
  show_errors(run, found - made, line_end);
}

void write_trustee_block(restore_run& run) {
  const run_options& options = run.options;
  const restore_counters& counters = run.counters;
  if (options.no_trustee) {
    show_and_record(run,
                    " *** The -t (NoTrustee) option was specified.\n"
                    "     No trustee assignments made.\n",
                    colour::normal);
    show_and_record(run, " (or no TrusteeFile filename was found for this set.)\n", colour::normal);
    return;
  }
  show_and_record(run, format_text(" Using data from [%s]:\n", options.trustee_file_name.c_str()),
                  colour::normal);
  write_trustee_group(run, "directories", counters.dir_trustees_found, counters.dir_trustees_made,
                      ".\n\n");
  write_trustee_group(run, "files", counters.file_trustees_found, counters.file_trustees_made,
                      ".\n");
  write_records_of_no_kind(run, counters.trustee_records_of_no_kind);
}

// "          -- %ld <what>%s": the count made, then the errors out of found
// when the run asked for it, otherwise the note and the end of the line.
void write_made_line(restore_run& run, const char* what, int32_t made, bool asked, const char* note,
                     int32_t found) {
  show_and_record(
      run, format_text("          -- %ld %s%s", static_cast<long>(made), what, asked ? "" : note),
      colour::normal);
  if (asked)
    show_errors(run, found - made, ".\n");
  else
    show_and_record(run, "\n", colour::warning);
}

// One group of the owner and IRM block: directories or files.
void write_entry_group(restore_run& run, const char* kind_words, int32_t found, int32_t irm_made,
                       int32_t owners_made) {
  const run_options& options = run.options;
  show_and_record(run,
                  format_text("      Out of %ld IRM/Ownership assignments for %s found:\n",
                              static_cast<long>(found), kind_words),
                  colour::normal);
  write_made_line(run, "IRM assignments made.   ", irm_made, options.process_irm,
                  "(SetIRM not specified)", found);
  write_made_line(run, "Owner assignments made. ", owners_made, options.process_owner,
                  "(SetOwner not specified)", found);
}

void write_owner_irm_block(restore_run& run) {
  const run_options& options = run.options;
  const restore_counters& counters = run.counters;
  if (!options.process_owner && !options.process_irm) {
    show_and_record(run, "\n *** The SetOwner or SetIRM option was not specified.\n",
                    colour::normal);
    show_and_record(run, " (or no OwnerIRMFile filename was found for this set.)\n",
                    colour::normal);
    return;
  }
  show_and_record(run, "\n\n", colour::normal);
  show_and_record(run, format_text(" Using data from [%s]:\n", options.owner_irm_file_name.c_str()),
                  colour::normal);
  write_entry_group(run, "directories", counters.dir_entries_found, counters.dir_irm_made,
                    counters.dir_owners_made);
  show_and_record(run, "\n", colour::normal);
  write_entry_group(run, "files", counters.file_entries_found, counters.file_irm_made,
                    counters.file_owners_made);
  write_records_of_no_kind(run, counters.owner_irm_records_of_no_kind);
}

// With -m: every rule with the records it changed, then the rules that
// changed none, which most often hold a typing error.
void write_map_block(restore_run& run) {
  if (run.options.map_file_name.empty()) return;
  const migration_map::rule_lines lines = run.map.summary_lines(6);
  show_and_record(run, "\n", colour::normal);
  if (!lines.changed.empty()) {
    show_and_record(run, " Map rules, with the records each changed:\n", colour::normal);
    for (const std::string& line : lines.changed) show_and_record(run, line, colour::normal);
  }
  if (!lines.unused.empty()) {
    show_and_record(run, " Map rules that changed no record (a typo?):\n", colour::warning);
    for (const std::string& line : lines.unused) show_and_record(run, line, colour::warning);
  }
}

// The names the target lacks, each once with the records that need it,
// when there are any.
void write_missing_names(restore_run& run) {
  if (run.lacking.empty()) return;
  show_and_record(run, "\n", colour::normal);
  show_and_record(run, run.lacking.lines(6), colour::warning);
}

}  // namespace

std::string error_count_text(int32_t errors) {
  return format_text("         *** %ld error%s", static_cast<long>(errors), errors > 1 ? "s" : "");
}

bool open_report(restore_run& run) {
  run_options& options = run.options;
  const char* name = options.report_file_name.c_str();
  if (options.debug_flag)
    plain_printf(options.append_report ? "Appending to [%s] for recording.\n"
                                       : "Opening [%s] for recording.\n",
                 name);
  const auto how =
      options.append_report ? dos_text_file::mode::append : dos_text_file::mode::create;
  if (!run.report.open(options.report_file_name, how)) {
    plain_printf("Error opening [%s] for output. File busy?\n", name);
    request_end(run, 1);
    return false;
  }
  dos_text_file& report = run.report;
  report.printf("# %s %s\n", program_name, program_version);
  report.printf("# File (%s) created on %s at %s.\n", name, date_text().c_str(),
                time_text(1).c_str());
  report.printf("# Target server <%s>.\n", options.server_name.c_str());
  if (!options.map_file_name.empty())
    report.printf("# Map file [%s].\n", host_path_text(options.map_file_name).c_str());
  if (options.bindery_mode) {
    report.write("#\n# (Migration/Bindery mode - ");
    report.printf("Workstation name context = <%s>)\n", options.name_context.c_str());
  }
  if (options.back_to_3x) report.write("# [ -3 option is used ].\n");
  report.write("#\n");
  show_and_record(run, format_text("# *** Data Set #%d ***\n#\n\n\n", data_set_number),
                  colour::normal);
  return true;
}

bool write_run_summary(restore_run& run) {
  show_and_record(run,
                  format_text("\n\n\t\t* * *   R u n   S u m m a r y   * * *\n\t\t\t     (Data "
                              "Set #%d)\n\n",
                              data_set_number),
                  colour::normal);
  if (run.options.long_name_support)
    show_and_record(run, " *** Long name support enabled.\n", colour::normal);
  write_trustee_block(run);
  write_owner_irm_block(run);
  write_map_block(run);
  write_missing_names(run);
  if (run.options.report_on) {
    record_line(run, "\n\t\t* * *   E n d   o f   R e p o r t   * * * \n\n\n");
    // Closed here, so that a report the disk or a size limit cut short is
    // never announced as generated: the run then ends with exit code 1.
    run.report.close();
    if (run.report.failed()) {
      show(run,
           format_text("\nError writing [%s]: %s.\n", run.options.report_file_name.c_str(),
                       std::strerror(run.report.error_number())),
           colour::error);
      return false;
    }
    show(run, format_text("\nReport file [%s] generated.\n", run.options.report_file_name.c_str()),
         colour::success);
  }
  return true;
}
