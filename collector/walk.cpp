#include "walk.h"

#include <algorithm>

#include "console.h"
#include "keyboard.h"
#include "long_path.h"
#include "output_files.h"
#include "owner_irm_scan.h"
#include "progress.h"
#include "run_control.h"
#include "text.h"
#include "trustee_scan.h"

namespace {

// The pattern of the directory search, which also sets the walk's path
// limit: a directory is entered only when its search path fits the client.
constexpr std::string_view every_entry = "*.*";

// A path that does not fit (a directory's search path or a file's item
// path) is never cut into another path: the entry is left out, once, with a
// line that names it.
void report_too_long(collector_run& run, std::string_view path, bool directory) {
  std::string text = directory ? " *** Directory path too long, not entered: ["
                               : " *** File path too long, not scanned: [";
  // A directory is named without the backslash its walk path ends with.
  if (directory && !path.empty() && path.back() == '\\') path.remove_suffix(1);
  text += path;
  text += "]\n";
  show(run, text, colour::error);
  report(run, text);
  ++(directory ? run.counters.dir_scan_errors : run.counters.file_scan_errors);
}

// A search that ends with anything but "no more entries" has lost part of a
// directory: said once per search, on the console and in the report, and
// counted as a directory scan error.
void report_failed_search(collector_run& run, std::string_view pattern_path, int code) {
  std::string text = " *** Search of [";
  text += pattern_path;
  text += format_text("] failed: 0x%x (%d)\n", code_hex(code), code);
  show(run, text, colour::error);
  report(run, text);
  ++run.counters.dir_scan_errors;
}

// The end of a search step: true while it delivered an entry.
bool search_goes_on(collector_run& run, int status, const std::string& dir,
                    std::string_view pattern) {
  if (status == 0) return true;
  if (status != nw_no_files_found) {
    std::string pattern_path = dir;
    pattern_path += pattern;
    report_failed_search(run, pattern_path, status);
  }
  return false;
}

// After an item: a failed write ends the run here, and the item counts as
// handled whole.
void item_done(collector_run& run) {
  check_output_files(run);
  progress_item_done(run);
}

void take_pending_abort(collector_run& run) {
  if (abort_requested()) end_run(run, 1);
}

}  // namespace

int32_t walk_tree(collector_run& run, std::string& dir, std::string_view pattern,
                  uint16_t attributes, directory_step on_directory, file_step on_file) {
  if (dir.size() + std::max(pattern.size(), every_entry.size()) > nw_path_limit) {
    report_too_long(run, dir, true);
    return 0;
  }
  const std::size_t dir_length = dir.size();
  const uint16_t file_attributes = attributes & search_hidden_system;
  if (on_directory) on_directory(run, dir);

  find_record found;
  if (on_file) {
    dir += pattern;
    int status = find_first(dir, file_attributes, found);
    dir.resize(dir_length);
    while (search_goes_on(run, status, dir, pattern)) {
      on_file(run, dir, found);
      status = find_next(found);
    }
  }

  int32_t count = 0;
  dir += every_entry;
  int status = find_first(dir, search_directories | file_attributes, found);
  dir.resize(dir_length);
  for (; search_goes_on(run, status, dir, every_entry); status = find_next(found)) {
    if (!(found.attributes & search_directories)) {
      ++count;
      continue;
    }
    if (found.name == "." || found.name == "..") continue;
    // The path grows in place for the subtree and is cut back after it.
    dir += found.name;
    dir += '\\';
    count += walk_tree(run, dir, pattern, attributes, on_directory, on_file);
    dir.resize(dir_length);
  }
  return count;
}

void per_directory_step(collector_run& run, const std::string& dir) {
  take_pending_abort(run);
  const run_options& o = run.options;
  if (o.scan_dirs) ++run.counters.dirs_scanned;
  run.item.item_is_directory = true;
  run.item.item_path = dir;
  run.item.pathname_ready = false;
  if (o.save_irm || o.save_ownership) scan_owner_irm(run, dir, "*");
  if (!o.no_trustee_scan) scan_trustees(run);
  item_done(run);
}

void per_file_step(collector_run& run, const std::string& dir, const find_record& found) {
  take_pending_abort(run);
  const run_options& o = run.options;
  if (!o.scan_files) return;
  if (dir.size() + found.name.size() > item_path_limit) {
    std::string path = dir;
    path += found.name;
    report_too_long(run, path, false);
    return;
  }
  run.item.item_is_directory = false;
  run.item.item_path = dir;
  run.item.item_path += found.name;
  run.item.pathname_ready = false;
  if (o.debug_flag) {
    // With -l the form long_path built, also the partial one of a failed
    // lookup; the 8.3 path when it refused the path as too long.
    const std::string& pathname = item_pathname(run);
    const std::string& echo = !o.long_names                     ? pathname
                              : run.item.long_path_result == -1 ? run.item.item_path
                                                                : run.item.long_path_buffer;
    plain_printf("     <%s>\n", echo.c_str());
  }
  if (o.save_irm || o.save_ownership) scan_owner_irm(run, dir, found.name);
  if (!o.no_trustee_scan) scan_trustees(run);
  item_done(run);
}
