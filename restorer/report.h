// The restorer's report file QVLOAD.RPT (its header) and the run summary,
// shown on the console and, with -r, written to the report through the
// output sink (run_output.h).
#pragma once

#include <cstdint>
#include <string>

#include "run_state.h"

// Opens the report (appending with -a, created when missing; rewritten
// otherwise) and writes its header; shows the data-set line. When the file
// cannot be opened, prints "Error opening [QVLOAD.RPT] for output. File
// busy?" and returns false with the run's end requested (code 1).
bool open_report(restore_run& run);

// Shows the run summary and, with -r, writes it and the end line to the
// report, closes the report and names it on the console. False when a write
// to the report failed: "Error writing [QVLOAD.RPT]: REASON." is shown in
// its place, and the run is to end with exit code 1.
bool write_run_summary(restore_run& run);

// The word "error" with its plural rule: "s" only above 1.
std::string error_count_text(int32_t errors);
