// The owner and IRM scan of one item of the walk: reads the item's entry
// information and writes its OWNER.IRM record, the owner's stored name with
// -o and the inherited rights mask with -i.
#pragma once

#include <string>
#include <string_view>

#include "run_state.h"

// dir is the directory path with its trailing backslash; name is "*" for the
// directory itself (run.item.item_is_directory on) or the file's 8.3 name.
// run.item describes the same item (its path lines come from item_pathname).
// Every item gets a complete record, failures included: they are reported,
// counted in owner_irm_dir_errors or owner_irm_file_errors, and written as
// ";" comments with placeholders where nothing could be read.
void scan_owner_irm(collector_run& run, const std::string& dir, std::string_view name);
