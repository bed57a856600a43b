#include "pass_support.h"

#include "client.h"
#include "console.h"
#include "keyboard.h"
#include "record_reader.h"
#include "run_control.h"

void show_progress(restore_run& run, std::string_view mark, int colour) {
  if (!run.options.debug_flag && !run.options.report_on) show(run, mark, colour);
}

std::string path_refusal(std::string_view path, bool long_names) {
  const std::size_t limit =
      long_names && is_long_form(path) ? long_path_field_limit : record_field_limit;
  if (path.size() > limit)
    return format_text(" *** Record refused: path longer than %zu characters.\n", limit);
  if (path.find_first_of("*?") != std::string_view::npos)
    return format_text(" *** Record refused: wildcard in path [%.*s].\n",
                       static_cast<int>(path.size()), path.data());
  return {};
}

std::string line_refusal(const data_file_reader& reader, std::string_view line) {
  if (reader.line_cut)
    return format_text(" *** Record refused: line %ld longer than %zu characters.\n",
                       static_cast<long>(reader.line_number), data_line_limit);
  if (line.find('\0') != std::string_view::npos)
    return format_text(" *** Record refused: NUL byte in line %ld.\n",
                       static_cast<long>(reader.line_number));
  return {};
}

std::string rights_line_refusal(std::string_view line) {
  if (!rights_line_cut_short(line)) return {};
  return " *** Record refused: rights line cut short.\n";
}

std::string name_refusal(std::string_view name, std::string_view what) {
  if (!field_too_long(name)) return {};
  return format_text(" *** Record refused: %.*s longer than %zu characters.\n",
                     static_cast<int>(what.size()), what.data(), record_field_limit);
}

void show_refusal(restore_run& run, std::string_view refusal) {
  show_and_record(run, refusal, 12);
}

void warn_bindery_keyword(restore_run& run, std::string_view file_name) {
  show_and_record(run, "\nWARNING: ", 14);
  show_and_record(run, "Bindery_Mode keyword found in ", 12);
  show_and_record(
      run, format_text("data file (%.*s)\n", static_cast<int>(file_name.size()), file_name.data()),
      12);
  show_and_record(run, "but -B flag not used!!\n", 12);
  show(run, "\nPress a key to continue ", 12);
  show(run, "or ESC to abort... ", 12);
  // A decision: without a keyboard (the end of scripted input) it is ESC,
  // so a bindery save is never applied in NDS mode on its own.
  wait_decision_key("\nPress a key to continue or ESC to abort... ");
}

void note_create_directory(restore_run& run) {
  if (run.options.debug_flag) plain_write(" ** Create_Directory **\n\n");
  record_line(run, " ** Create_Directory **\n\n");
}

void enable_long_names(restore_run& run, std::unique_ptr<long_path_resolver>& resolver) {
  run.options.long_name_support = true;
  if (!resolver) resolver = std::make_unique<long_path_resolver>();
  print_and_record(run, " ** Enabling Long Name Support **\n\n");
}

void start_pass(restore_run& run, data_file_reader& reader, const std::string& file_name,
                const bool* echo_to_report) {
  wait_key(1);
  run_options& options = run.options;
  if (options.debug_flag) plain_printf("Opening [%s] for input.\n", file_name.c_str());
  if (!reader.file.open(file_name)) {
    plain_printf("Error opening [%s] for input.\n", file_name.c_str());
    end_run(run, 1);
  }
  reader.line_number = 0;
  reader.echo = nullptr;
  if (options.debug_flag) {
    restore_run* const echo_run = &run;
    reader.echo = [echo_run, echo_to_report](int number, const std::string& text) {
      const std::string line = format_text("[Line # %d] = <%s>\n", number, text.c_str());
      plain_write(line);
      if (echo_to_report && *echo_to_report) record_line(*echo_run, line);
    };
  }
  if (options.report_on) {
    options.paging_line_count = 0;
    options.paging_enabled = 1;
  }
}

bool read_pass_line(restore_run& run, data_file_reader& reader, std::string& line) {
  if (read_data_line(reader, line)) return true;
  if (reader.file.failed()) {
    plain_printf("Error reading [%s]: %s.\n", reader.file.path().c_str(),
                 reader.file.error_text().c_str());
    end_run(run, 1);
  }
  return false;
}

bool read_main_loop_line(restore_run& run, data_file_reader& reader, std::string& line) {
  take_pending_abort(run);
  if (!read_pass_line(run, reader, line) || reader.file.at_end()) return false;
  show_progress(run, ".", 7);
  return true;
}

bool split_path(std::string_view path, std::string& parent, std::string& name) {
  const std::size_t backslash = path.rfind('\\');
  const std::size_t colon = path.rfind(':');
  if (backslash != std::string_view::npos) {
    parent = std::string(path.substr(0, backslash));
    name = std::string(path.substr(backslash + 1));
    return true;
  }
  if (colon != std::string_view::npos) {
    parent = std::string(path.substr(0, colon + 1));
    name = std::string(path.substr(colon + 1));
    return true;
  }
  parent.clear();
  name = std::string(path);
  return false;
}

record_target resolve_target(restore_run& run, long_path_resolver* resolver,
                             std::string_view path) {
  record_target target;
  if (!resolver || !is_long_form(path)) {
    target.path = std::string(path);
    split_path(path, target.parent, target.name);
    return target;
  }
  const short_path found = resolver->find(run.session.connection, path);
  target.found = found.outcome == path_search::found;
  target.ambiguous = found.outcome == path_search::ambiguous;
  target.listing_failed = found.outcome == path_search::listing_failed;
  // Whatever did not find the entry says so with a code that is not 0.
  target.code = target.found || found.code != nw_success ? found.code : nw_no_more_entries;
  target.listed_directory = found.listed_directory;
  if (target.found) {
    target.path = found.path;
    target.parent_found = split_path(found.path, target.parent, target.name);
    return target;
  }
  target.parent_found = found.parent_found;
  if (found.parent_found) {
    target.parent = found.parent;
    target.name = found.name;
    target.path = join_path(found.parent, found.name);
  }
  return target;
}

std::string target_refusal(const record_target& target, std::string_view path) {
  if (target.ambiguous)
    return format_text(" *** Record refused: ambiguous name in path [%.*s].\n",
                       static_cast<int>(path.size()), path.data());
  if (target.listing_failed)
    return format_text(" *** Listing of [%s] failed: 0x%x (%d)\n", target.listed_directory.c_str(),
                       static_cast<unsigned>(target.code), target.code);
  return {};
}

directory_test test_directory(restore_run& run, const record_target& target) {
  directory_test test;
  if (!target.found) {
    test.allocated = target.code;
    return test;
  }
  const nw_connection connection = run.session.connection;
  nw_directory_handle handle = 0;
  test.allocated = NWAllocTemporaryDirectoryHandle(connection, 0, target.path, handle, nullptr);
  if (test.allocated == nw_success) test.released = NWDeallocateDirectoryHandle(connection, handle);
  return test;
}

void report_release_failure(restore_run& run, nw_code code) {
  print_and_record(run, "NWDeallocateDirectoryHandle ");
  print_and_record(run, format_text("returned: 0x%x (%d)\n", static_cast<unsigned>(code), code));
}

void report_missing_directory_code(restore_run& run, nw_code code) {
  print_and_record(run, "NWScanFileInformation2 ");
  print_and_record(run, format_text("failed: 0x%x (%d)\n\n", static_cast<unsigned>(code), code));
}

nw_code create_missing_directory(restore_run& run, long_path_resolver* resolver,
                                 std::string_view record_path, record_target& target) {
  if (!target.parent_found) return target.code;
  const nw_code code = nw_create_directory(run.session.connection, 0, target.path, 0xFF);
  if (code != nw_success || !resolver) return code;
  resolver->forget_directory(target.parent);
  record_target created = resolve_target(run, resolver, record_path);
  if (created.found) target = created;
  target.found = true;
  return code;
}
