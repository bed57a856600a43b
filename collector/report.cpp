/*
 * Writes the texts that frame a run: the report's header, its abort trailer, and the summary for
 * the console, the report and the data files. write_run_summary builds the count texts once and
 * hands them to a console and a report function, whose layouts differ. The closing lines are built
 * twice from the same options and counters: write_run_summary puts them into the files, and
 * show_summary_end shows them on the console later, once the files have their own names. The
 * counters must therefore stay unchanged between the two calls.
 */
#include "report.h"

#include <string>
#include <vector>

#include "owner_irm_file.h"
#include "text.h"
#include "trustee_file.h"

namespace {

// A summary text that goes to the console and, with -r, to the report.
void both(collector_run& run, std::string_view text, int colour) {
  show(run, text, colour);
  report(run, text);
}

// before + count + noun + its ending + after, as in
// "     -- Total of %ld assignment%s found.\n".
std::string count_line(std::string_view before, int32_t count, std::string_view noun,
                       std::string_view after) {
  // The pieces are joined without separators, so before ends with a space and noun starts with
  // one: "     -- ", 3, " error" and " encountered.\n" give "     -- 3 errors encountered.\n".
  std::string text(before);
  text += std::to_string(count);
  text += noun;
  text += plural_s(count);
  text += after;
  return text;
}

// "-- %ld error%s encountered." with clear_errors.
std::string cleared_error_line(const run_counters& c) {
  // Has neither indent nor line end; the callers add both, as the console and the report need
  // different ones.
  return count_line("-- ", c.clear_errors, " error", " encountered.");
}

// A line of the summary's end: the -t box or the lines that name the files
// generated, for the console (in its colour) and the report, the box also
// for TRUSTEE.DAT.
struct summary_line {
  std::string text;
  // Used by show_summary_end alone; the report and TRUSTEE.DAT take the bare text.
  int colour;
  bool to_trustee_file;
};

// Changes nothing in the run, so it can be called once for the files and again for the console.
// The order of the lines is the order of output.
std::vector<summary_line> closing_lines(const collector_run& run) {
  const run_options& o = run.options;
  const run_counters& c = run.counters;
  std::vector<summary_line> lines;
  if (o.no_trustee_scan) {
    for (std::string_view line : no_scan_box_lines)
      lines.push_back({std::string(line), colour::warning, true});
  } else {
    // The names are string views, which needn't end in a null character, so "%.*s" gets the length
    // as an int and reads no further.
    lines.push_back(
        {format_text(" [%.*s] file generated for trustees data.\n",
                     static_cast<int>(trustee_file_name.size()), trustee_file_name.data()),
         colour::success, false});
  }
  if (o.save_irm || o.save_ownership) {
    // Put together from the options: with both -i and -o it reads "file generated for IRM and
    // Ownership data.", with -o alone "file generated for Ownership data.".
    std::string line =
        format_text(" [%.*s] file generated for ", static_cast<int>(owner_irm_file_name.size()),
                    owner_irm_file_name.data());
    if (o.save_irm) line += "IRM";
    if (o.save_irm && o.save_ownership) line += " and ";
    if (o.save_ownership) line += "Ownership";
    line += " data.\n";
    lines.push_back({line, 10, false});
    lines.push_back({count_line("     -- ", c.owner_irm_dir_errors, " error",
                                " encountered during directory scan.\n"),
                     colour::success, false});
    lines.push_back({count_line("     -- ", c.owner_irm_file_errors, " error",
                                " encountered during file scan.\n"),
                     colour::success, false});
  }
  return lines;
}

// The counts of the summary, as the console and the report show them.
struct summary_texts {
  std::string directory_total;
  std::string file_total;
  std::string directory_trustees;
  std::string file_trustees;
  std::string error_line;
};

// The values are matched to the members by position and all are strings, so a swapped pair would
// compile and show the wrong count under a label. Keep this order in step with the struct.
summary_texts summary_texts_of(const run_counters& c) {
  return {directories_scanned_text(c.dirs_scanned), files_scanned_text(c.files_scanned),
          directories_with_trustees_text(c.dirs_with_trustees),
          files_with_trustees_text(c.files_with_trustees), cleared_error_line(c)};
}

// The summary's counts on the console; OWNER.IRM's trailer is written
// between the directory and the file counts.
void show_summary_counts(collector_run& run, const summary_texts& t) {
  // Search mode leaves out the breakdown by directories and files and shows one total of the
  // assignments found for the object instead.
  const run_options& o = run.options;
  const run_counters& c = run.counters;
  output_streams& files = run.streams;
  show(run, t.directory_total + "\n", colour::normal);
  if (!o.search_mode) {
    show(run, "     " + t.directory_trustees + "\n", colour::normal);
    show(run, count_line("     -- Total of ", c.dir_assignments, " assignment", " found.\n"),
         colour::normal);
    show(run, count_line("     -- ", c.dir_scan_errors, " error", " encountered.\n\n"),
         colour::normal);
  }
  show(run, t.file_total + "\n", colour::normal);
  // This writes to a file from within console output and doesn't depend on -r or on search mode.
  // Leaving this function out would leave OWNER.IRM without its trailer, and calling it twice
  // would write two.
  if (o.save_irm || o.save_ownership)
    write_owner_irm_trailer(files.OwnerIRMFile, c.dirs_scanned, c.owner_irm_dir_errors,
                            c.files_scanned, c.owner_irm_file_errors);
  if (!o.search_mode) {
    show(run, "     " + t.file_trustees + "\n", colour::normal);
    show(run, count_line("     -- Total of ", c.file_assignments, " assignment", " found.\n"),
         colour::normal);
    show(run, count_line("     -- ", c.file_scan_errors, " error", " encountered.\n\n"),
         colour::normal);
    if (o.zap_mode) {
      show(run,
           count_line("Total of ", c.assignments_cleared, " trustee assignment", " cleared.\n"),
           colour::warning);
      show(run, "     " + t.error_line + "\n", colour::warning);
      show(run,
           format_text("Refer to [%.*s] for more info.\n\n",
                       static_cast<int>(report_file_name.size()), report_file_name.data()),
           colour::warning);
    }
  } else {
    show(run, count_line("     -- Total of ", c.object_assignments, " assignment", " found.\n\n\n"),
         colour::normal);
    show(run, "     " + t.error_line + "\n", colour::normal);
  }
}

// The summary's counts in the report (-r).
void report_summary_counts(collector_run& run, const summary_texts& t) {
  const run_options& o = run.options;
  const run_counters& c = run.counters;
  // Leaves before any of the lines is built.
  if (!o.report_on) return;
  // The report starts with an empty line and indents the two totals by one space, which the
  // console doesn't, so these lines can't go through both().
  report(run, "\n " + t.directory_total + "\n");
  if (!o.search_mode) {
    report(run, "     " + t.directory_trustees + "\n");
    report(run, count_line("     -- Total of ", c.dir_assignments, " assignment", " found.\n"));
    report(run, count_line("     -- ", c.dir_scan_errors, " error", " encountered.\n\n"));
  }
  report(run, " " + t.file_total + "\n");
  if (o.search_mode) {
    report(run,
           count_line("     -- Total of ", c.object_assignments, " assignment", " found.\n\n"));
    report(run, "     " + t.error_line + "\n");
  } else {
    report(run, "     " + t.file_trustees + "\n");
    report(run, count_line("     -- Total of ", c.file_assignments, " assignment", " found.\n"));
    report(run, count_line("     -- ", c.file_scan_errors, " error", " encountered.\n\n"));
    if (o.zap_mode) {
      report(run,
             count_line(" Total of ", c.assignments_cleared, " trustee assignment", " cleared.\n"));
      report(run, "     " + t.error_line + "\n");
    }
  }
}

}  // namespace

// Writes straight to ReportFile, which must be open by then. The parts follow a fixed order:
// opening, long name mark, scan notes, data set number, the ZAP banner if any, and last a sentence
// on what the run reads.
void write_report_header(collector_run& run, const run_header_fields& described) {
  const run_options& o = run.options;
  dos_text_file& file = run.streams.ReportFile;
  write_header_opening(file, report_file_name, described);
  if (o.long_names) file.write("[L]EnableLongNameSupport\n");
  file.write("#\n");
  write_scan_notes(file, described);
  file.write("#\n");
  const std::string set_line = format_text("# *** Data Set #%d ***\n#\n\n\n", run.set_number);
  file.write(set_line);
  // The one line of the header that also appears on the console.
  show(run, set_line, colour::normal);
  if (o.zap_mode) {
    for (std::string_view line : cleared_banner_lines) file.write(line);
    file.write("#\n\n");
  }
  // A search names the object it looks for, while a normal run names the file its data goes into;
  // both give the starting path as [server/path].
  if (o.search_mode) {
    file.write("\n\n");
    file.write(" Reporting directory/file trustee ");
    file.printf("information for [%s].\n", o.SearchName.c_str());
    file.printf(" Starting path is [%s/%s]\n\n", o.server_name.c_str(), run.start_path.c_str());
  } else {
    file.write(" Reading ");
    file.write("File Trustee information from ");
    file.printf("[%s/%s]\n into [%.*s].\n\n", o.server_name.c_str(), run.start_path.c_str(),
                static_cast<int>(trustee_file_name.size()), trustee_file_name.data());
  }
}

// The word for an option that is off becomes empty but its space stays: -i alone gives " Reading
// IRM information", -o and -i together " Reading Ownership IRM information".
void write_report_owner_irm_line(collector_run& run) {
  const run_options& o = run.options;
  run.streams.ReportFile.printf(" Reading %s %s information into [%.*s].\n\n",
                                o.save_ownership ? "Ownership" : "", o.save_irm ? "IRM" : "",
                                static_cast<int>(owner_irm_file_name.size()),
                                owner_irm_file_name.data());
}

// Goes to the report file directly and tests no option, so the caller decides whether there is a
// report to end.
void write_report_abort_trailer(collector_run& run) {
  run.streams.ReportFile.write("\n\n ** Process aborted by user. ");
  run.streams.ReportFile.write("Data may be incomplete **\n\n");
}

// Comes after the files were moved onto their own names, because its lines say that they were
// generated. Shown before that, they would be untrue if a move then failed and ended the run.
void show_summary_end(collector_run& run) {
  const run_options& o = run.options;
  if (o.report_on)
    show(run,
         format_text("\nReport file [%.*s] generated.\n", static_cast<int>(report_file_name.size()),
                     report_file_name.data()),
         colour::success);
  for (const summary_line& line : closing_lines(run)) show(run, line.text, line.colour);
  if (!o.search_mode && o.zap_mode)
    show(run, "     " + cleared_error_line(run.counters) + "\n\n", colour::error);
}

// Writes the summary's console part up to the counts, and everything the files still need, so it
// has to run while they are open.
void write_run_summary(collector_run& run) {
  const run_options& o = run.options;
  const run_counters& c = run.counters;
  // Set numbers count from 1: set 3 is data_sets[2]. A set_number of 0 would become a huge index
  // in the cast, so it must be at least 1 and no more than the number of sets.
  const data_set_entry& set = run.data_sets[static_cast<std::size_t>(run.set_number - 1)];
  output_streams& files = run.streams;

  both(run,
       format_text("\n\n\t\t* * *   R u n   S u m m a r y   * * *\n\t\t\t     (Data Set #%d)\n\n",
                   run.set_number),
       colour::normal);
  both(run,
       format_text(" Starting path: [%s/%s%s].\n", o.server_name.c_str(), set.volume.c_str(),
                   set.path.c_str()),
       colour::normal);
  if (o.long_names) both(run, " *** Long name support enabled.\n", colour::normal);
  // Grows with the options: directories and files give " *** Scanned directories and files.",
  // files alone " *** Scanned files.".
  std::string scanned = " *** Scanned";
  if (o.scan_dirs) scanned += " directories";
  if (o.scan_files) {
    if (o.scan_dirs) scanned += " and";
    scanned += " files";
  }
  scanned += ".\n\n";
  both(run, scanned, colour::normal);

  // Built once, so the console and the report show the same counts in the same words.
  const summary_texts texts = summary_texts_of(c);
  show_summary_counts(run, texts);
  report_summary_counts(run, texts);

  // The files generated (or the -t box), the trailer and the report's last
  // line; the console gets its part once the files are in place
  // (show_summary_end).
  for (const summary_line& line : closing_lines(run)) {
    // The box belongs in TRUSTEE.DAT too, but that file may not be open in this run, hence the
    // test. The lines have to come before the trailer below, which ends the file's data.
    if (line.to_trustee_file && files.TrusteeFile.is_open()) files.TrusteeFile.write(line.text);
    report(run, line.text);
  }
  // A search gets neither the trailer in TRUSTEE.DAT nor the closing line in the report.
  if (!o.search_mode) {
    run_totals totals;
    totals.dirs_scanned = c.dirs_scanned;
    totals.dirs_with_trustees = c.dirs_with_trustees;
    totals.dir_assignments = c.dir_assignments;
    totals.files_scanned = c.files_scanned;
    totals.files_with_trustees = c.files_with_trustees;
    totals.file_assignments = c.file_assignments;
    totals.assignments_cleared = c.assignments_cleared;
    write_trustee_trailer(files.TrusteeFile, totals, o.zap_mode);
    report(run, "\n\t\t* * *   E n d   o f   R e p o r t   * * * \n\n\n");
  }
}
