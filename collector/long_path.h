// The long-name form of a path of 8.3 names, for runs with -l: every
// component is looked up in the LONG name space on the run's connection;
// and the path of the walk's current item as the output files write it.
#pragma once

#include <string>
#include <string_view>

#include "run_state.h"

// The longest 8.3 path that is converted.
constexpr std::size_t long_path_input_limit = 300;
// The longest long-name component taken from the server.
constexpr std::size_t long_name_component_limit = 255;

// Converts VOLUME:DIR\...\NAME (with or without a backslash after the colon)
// into VOLUME:\Long dir\...\Long name. Returns 0 when every component was
// converted; -1 when path is longer than 300 characters (the message is
// printed and out is left untouched); otherwise the completion code of the
// failed lookup, with out holding the part built so far. A result that would
// pass 511 characters, or a component of more than 255, stops the conversion
// with nw_name_too_long. The volume root (SYS:) gives SYS: and 0.
int long_path(collector_run& run, std::string_view path, std::string& out);

// The current item's path as the output files show it: the 8.3 item path (a
// directory without its trailing backslash), or with -l its long form when
// every component converted. Worked out at the first call for an item and
// kept in run.item.pathname, so the owner/IRM scan, the trustee scan and the
// debug echo ask the server for the long names once per item; with -l the
// conversion's result and its form (partial after a failed lookup) stay in
// run.item.long_path_result and run.item.long_path_buffer.
const std::string& item_pathname(collector_run& run);
