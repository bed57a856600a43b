// The collector's report file QVSAVE.RPT (its header, the OWNER.IRM line,
// the abort trailer) and the run summary that closes a data set on the
// console, in the report, and in the trailers of TRUSTEE.DAT and OWNER.IRM.
// They write through the run's open files (run.streams), whose failed writes
// output_files.h checks; nothing here ends the run.
#pragma once

#include "run_state.h"
#include "trustee_file.h"

// The report header, right after the report is opened, from what the run's
// file headers say about it; its data-set line also goes to the console.
void write_report_header(collector_run& run, const run_header_fields& described);

// " Reading Ownership IRM information into [OWNER.IRM]." and an empty line,
// right after OWNER.IRM is opened.
void write_report_owner_irm_line(collector_run& run);

// The report's notice of a walk aborted by the user.
void write_report_abort_trailer(collector_run& run);

// The run summary, after the walk: the counts on the console, the whole
// summary in the report, the trailers of the data files that are open (or
// the -t box in TRUSTEE.DAT). The console's lines that say which files were
// generated wait for show_summary_end.
void write_run_summary(collector_run& run);

// The rest of the summary on the console, once the files are complete and
// in place: the report and the data files generated (or the -t box), and in
// ZAP mode the error count again.
void show_summary_end(collector_run& run);
