// The output channels the trustee scan and the owner/IRM scan share: plain
// lines on standard output that also go to the report, the path line the
// report gets after a scan error, and the lines of a failed bindery lookup.
#pragma once

#include <cstdint>
#include <string_view>

#include "rights.h"
#include "run_state.h"

// Standard output, and the report when it is on.
void stdout_and_report(collector_run& run, std::string_view text);

// Standard output in debug mode only.
void debug_line(collector_run& run, std::string_view text);

// "[pathname]" on a line of its own in the report.
void report_pathname(collector_run& run, std::string_view pathname);

// A bindery lookup of id that failed with status (not 0x89FC): the code,
// the ID and "objectName mapped to [Unknown]", to standard output and the
// report.
void report_bindery_lookup_failure(collector_run& run, int32_t status, const object_id& id);
