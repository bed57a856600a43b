// The long-name form of a path of 8.3 names, for runs with -l: every
// component is looked up in the LONG name space on the run's connection.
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
