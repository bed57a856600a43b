// The collector's output files as a whole: a save replaces the previous one
// whole or not at all, and a write that fails is never reported as success.
//
// TRUSTEE.DAT, OWNER.IRM, batchjob.bat and the report (unless it is appended
// to, -a) are written under temporary names of their own in the current
// folder ("TRUSTEE.DAT.QVSAVE-<process>-<date>-<time>.tmp", created only
// when no file has that name) and moved onto their own names when the run
// ends: after the summary, or after the abort trailers. A run that fails
// before removes its temporary files, so the previous save stays as it was;
// a killed run leaves its temporary files behind, and the next run names
// them and leaves them alone (a killed ZAP run's may hold the only record
// of what it removed).
//
// ZAP mode's files are the only record of what it removed: once it has
// removed an assignment none of them is discarded, and a write failure
// moves them into place as they stand.
#pragma once

#include "run_state.h"

// Names the temporary files of other runs found in the current folder, one
// line each in colour 14; they are left as they are.
void note_unfinished_files(collector_run& run);

// Opens one of the run's files: under a temporary name (create) or the file
// itself (append). False when it cannot be opened, also when a file of its
// own name could not be replaced at the end (a folder, a file that cannot
// be written). A temporary file takes the permission bits of the file it
// will replace.
bool open_output_file(collector_run& run, output_kind kind, dos_text_file::mode how);

// Between items: a failed write of TRUSTEE.DAT, OWNER.IRM or the report
// ends the run (end_on_write_failure); a failed write of batchjob.bat
// drops the batch file with the same line and the run goes on without it.
void check_output_files(collector_run& run);

// ZAP mode, before an assignment is removed: TRUSTEE.DAT's records reach
// the operating system, and nothing is removed after a failed write.
void flush_before_removal(collector_run& run);

// The files are complete (the summary or the abort trailers are written):
// closes them and moves each onto its own name. A failed write or move ends
// the run as end_on_write_failure does (batchjob.bat alone is dropped).
void move_output_files_into_place(collector_run& run);

// A run that ends before its files are complete: closes them and removes
// the temporary ones (in ZAP mode, once an assignment was removed, they are
// moved into place as they stand instead).
void drop_output_files(collector_run& run);

// The end of a run whose write failed: "Error writing [NAME]: REASON." in
// colour 12 (in place of the abort notice: nobody aborted), the files
// dropped (or kept, see above, with a line saying how many removed
// assignments TRUSTEE.DAT holds), and end_run(1) without trailers.
[[noreturn]] void end_on_write_failure(collector_run& run, output_kind kind, int error_number);
