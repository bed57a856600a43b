#include "owner_irm_pass.h"

#include <memory>
#include <string>

#include "client.h"
#include "console.h"
#include "names.h"
#include "pass_support.h"
#include "record_reader.h"
#include "run_control.h"
#include "text.h"

namespace {

struct owner_irm_pass_state {
  bool create_directories = false;
  bool has_owner_lines = false;
  bool has_irm_lines = false;
  bool irm_warning_given = false;
  bool owner_warning_given = false;
  // The debug echo goes to the report for the reads of the main loop, the
  // object line and the owner line.
  bool echo_to_report = true;
  // Set by "[L]EnableLongNameSupport": the paths that follow are long-name
  // paths, resolved through this resolver.
  std::unique_ptr<long_path_resolver> long_paths;
};

enum class turn { next, end_pass };

struct owner_irm_record {
  bool is_directory = false;
  std::string path;
  std::string parent;  // as the record names them, for the messages
  std::string name;
  std::string owner_name;
  object_type type = object_type_user;
  object_id owner_id;
  bool owner_refused = true;  // also when no owner is to be set
  std::string irm_text;
  rights_mask irm = 0;
};

int32_t& found_counter(restore_run& run, const owner_irm_record& entry) {
  return entry.is_directory ? run.counters.dir_entries_found : run.counters.file_entries_found;
}

const char* kind_text(const owner_irm_record& entry) {
  return entry.is_directory ? "D" : "F";
}

std::string arrow_line(const owner_irm_record& entry) {
  return format_text("     --> [%s][%s]\n", kind_text(entry), entry.path.c_str());
}

// " *** Unable to update:", the entry and why (" *** Above ... ***"), shown
// and recorded.
void show_unable(restore_run& run, const owner_irm_record& entry, const char* why) {
  show_and_record(run, " *** Unable to update:\n", 12);
  show_and_record(run, arrow_line(entry), 12);
  show_and_record(run, why, 12);
}

// Inside a record, comment and blank lines are passed over (each one read,
// counted and echoed). False when the file has no more lines.
bool read_next_line(restore_run& run, data_file_reader& reader, std::string& line) {
  for (;;) {
    if (!read_pass_line(run, reader, line)) return false;
    if (!is_skipped_line(line)) return true;
  }
}

// Step 4: which owner, if any, the update carries.
void resolve_owner(restore_run& run, owner_irm_record& entry, const std::string& line) {
  entry.type = type_of_kind(record_kind(line));
  entry.owner_name = record_field(line);
  entry.owner_refused = false;
  const std::string& name = entry.owner_name;
  // The supervisor holds every right anyway; its owner entries stay as they are.
  if (equals_ignore_case(name, supervisor_stored_name)) {
    entry.owner_refused = true;
    return;
  }
  const bool wrong_form = run.options.bindery_mode
                              ? is_unknown_nds_name(name) || looks_like_nds_name(name)
                              : is_unknown_nds_name(name) || !looks_like_nds_name(name);
  if (wrong_form) {
    entry.owner_refused = true;
    const std::string text = format_text(" *** Ownership of [%s] not assigned to:\n", name.c_str());
    show(run, text, 14);
    record_line(run, " " + text);
    return;
  }
  if (look_up_object(run, name, entry.type, entry.owner_id) != nw_success)
    entry.owner_refused = true;
}

// Search attributes that find hidden and system entries too: a save holds
// them like any other.
constexpr uint16_t hidden_and_system = 0x06;

// The entry scan of the update and of the file search. With long names an
// entry the resolution did not find is not searched for by its long name
// among 8.3 names: nothing matches, as the search of its directory found.
nw_code scan_entry(restore_run& run, nw_directory_handle handle, const record_target& target,
                   uint16_t attributes, nw_entry_info& info) {
  if (!target.found) return target.code;
  uint32_t sequence = 0xFFFFFFFF;
  return NWScanDirEntryInfo(run.session.connection, handle, attributes, sequence, target.name,
                            info);
}

// Step 6: the entry must be reachable (a missing directory is created when the
// file asked for it). False when the record is done.
bool entry_reachable(restore_run& run, owner_irm_pass_state& state, owner_irm_record& entry,
                     record_target& target) {
  const bool debug = run.options.debug_flag;
  const bool report = run.options.report_on;
  const nw_connection connection = run.session.connection;
  if (!entry.is_directory) {
    if (target.found && open_for_reading(target.path) == 0) return true;
    // A file that cannot be opened may still be on the server (hidden or in
    // use): look for it in its directory.
    nw_directory_handle handle = 0;
    if (!target.parent_found || NWAllocTemporaryDirectoryHandle(connection, 0, target.parent,
                                                                handle, nullptr) != nw_success)
      return true;
    nw_entry_info info;
    const nw_code code = scan_entry(run, handle, target, hidden_and_system, info);
    NWDeallocateDirectoryHandle(connection, handle);
    if (code == nw_success) return true;
    if (report) {
      show_unable(run, entry, " *** Above file does not exist ***\n\n");
    }
    --found_counter(run, entry);
    return false;
  }

  const directory_test test = test_directory(run, target);
  if (test.allocated == nw_success) {
    if (test.released == nw_success) return true;
    if (!debug && report) record_line(run, "\n");
    report_release_failure(run, test.released);
    --found_counter(run, entry);
    return false;
  }
  if (!state.create_directories) {
    show_unable(run, entry, " *** Above directory does not exist ***\n\n");
    --found_counter(run, entry);
    if (debug) report_missing_directory_code(run, test.allocated);
    return false;
  }
  show_and_record(run, format_text(" *** Directory <%s> does not exist. ", entry.path.c_str()), 12);
  if (create_missing_directory(run, state.long_paths.get(), entry.path, target) != nw_success) {
    show_and_record(run, " >> Not Created <<\n", 12);
    --found_counter(run, entry);
    return false;
  }
  show_and_record(run, " >> Created <<\n", 10);
  return true;
}

// A failed scan or update shows where the progress line stood.
void break_progress_line(restore_run& run, const owner_irm_record& entry) {
  if (run.options.debug_flag)
    show(run, format_text("(this_is_a_dir = %d)\n", entry.is_directory ? 1 : 0), 12);
  else
    show(run, "\n", 7);
}

// Step 7: the entry information is read from the parent directory, owner and
// IRM are replaced and it is written back in one NWSetDirEntryInfo call.
void update_entry(restore_run& run, owner_irm_pass_state& state, owner_irm_record& entry,
                  const record_target& target) {
  const nw_connection connection = run.session.connection;
  const uint16_t attributes = entry.is_directory ? 0x10 | hidden_and_system : hidden_and_system;
  // Not tested: with no handle the scan fails and says why.
  nw_directory_handle handle = 0;
  const bool have_handle =
      target.parent_found &&
      NWAllocTemporaryDirectoryHandle(connection, 0, target.parent, handle, nullptr) == nw_success;
  if (!have_handle) handle = 0;
  auto release = [&] {
    if (have_handle) NWDeallocateDirectoryHandle(connection, handle);
  };

  nw_entry_info info;
  nw_code code = scan_entry(run, handle, target, attributes, info);
  if (code != nw_success) {
    break_progress_line(run, entry);
    --found_counter(run, entry);
    show_and_record(run,
                    format_text("NWScanDirEntryInfo on [%s][%s\\%s] failed: ", kind_text(entry),
                                entry.parent.c_str(), entry.name.c_str()),
                    12);
    show_and_record(run, format_text("0x%x (%d)\n\n", static_cast<unsigned>(code), code), 12);
    release();
    return;
  }

  const bool put_irm = run.options.process_irm && state.has_irm_lines;
  const bool put_owner = run.options.process_owner && state.has_owner_lines && !entry.owner_refused;
  if (put_irm) info.inherited_rights = entry.irm;
  if (put_owner) info.owner = entry.owner_id.bytes;
  code = NWSetDirEntryInfo(connection, handle, attributes, info.sequence,
                           nw_change_owner | nw_change_irm, info);
  if (code == nw_entry_in_use) {
    show_unable(run, entry, " *** Above file is busy ***\n\n");
    release();
    return;
  }
  if (code != nw_success) {
    break_progress_line(run, entry);
    show_and_record(run, " *** NWSetDirEntryInfo failed:\n", 12);
    show_and_record(run, arrow_line(entry), 12);
    show_and_record(
        run, format_text(" *** Error code: 0x%x (%d)\n\n", static_cast<unsigned>(code), code), 12);
    release();
    return;
  }

  restore_counters& counters = run.counters;
  if (put_irm) ++(entry.is_directory ? counters.dir_irm_made : counters.file_irm_made);
  if (put_owner) ++(entry.is_directory ? counters.dir_owners_made : counters.file_owners_made);
  bool irm_line_shown = false;
  if (run.options.report_on) {
    if (put_owner)
      show_and_record(run, format_text(" %s is assigned ownership to:\n", entry.owner_name.c_str()),
                      10);
    show_and_record(run, arrow_line(entry), 10);
    if (put_irm) {
      show_and_record(run, format_text(" IRM of %s assigned.\n\n", entry.irm_text.c_str()), 10);
      irm_line_shown = true;
    }
  }
  if (!irm_line_shown) show_and_record(run, "\n", 10);
  release();
}

// Step 1: the warnings for information the run asks for and the file lacks.
// False when the pass ends here.
bool information_present(restore_run& run, owner_irm_pass_state& state) {
  const run_options& options = run.options;
  if (options.process_irm && !state.has_irm_lines && !state.irm_warning_given) {
    state.irm_warning_given = true;
    show_and_record(
        run, format_text("\nNo IRM information in [%s].\n", options.owner_irm_file_name.c_str()),
        12);
    if (!options.process_owner) return false;
  }
  if (options.process_owner && !state.has_owner_lines && !state.owner_warning_given) {
    state.owner_warning_given = true;
    show_and_record(
        run,
        format_text("\nNo Ownership information in [%s].\n", options.owner_irm_file_name.c_str()),
        12);
    if (!options.process_irm) return false;
  }
  return true;
}

// A record that will not be applied, with the line that says why: counted
// as found and never made, an error in the summary.
turn refuse(restore_run& run, const std::string& refusal) {
  show_refusal(run, refusal);
  return turn::next;
}

turn read_record(restore_run& run, owner_irm_pass_state& state) {
  if (!information_present(run, state)) return turn::end_pass;
  data_file_reader& reader = run.owner_irm_file;
  owner_irm_record entry;
  std::string line;
  std::string refusal;

  if (!read_next_line(run, reader, line)) return turn::end_pass;
  switch (record_kind(line)) {
    case 'D':
      entry.is_directory = true;
      ++run.counters.dir_entries_found;
      show_progress(run, "D", 14);
      break;
    case 'F':
      ++run.counters.file_entries_found;
      show_progress(run, "F", 13);
      break;
    default:
      show_progress(run, "E", 28);
      return turn::next;
  }
  if (refusal = line_refusal(reader, line); !refusal.empty()) return refuse(run, refusal);
  entry.path = record_field(line);
  refusal = path_refusal(entry.path, state.long_paths != nullptr);
  if (refusal.empty() && !split_path(entry.path, entry.parent, entry.name))
    refusal = format_text(" *** Record refused: no volume in path [%s].\n", entry.path.c_str());
  if (!refusal.empty()) return refuse(run, refusal);

  if (state.has_owner_lines) {
    if (!read_next_line(run, reader, line)) return turn::end_pass;
    if (refusal = line_refusal(reader, line); !refusal.empty()) return refuse(run, refusal);
    if (run.options.process_owner) {
      refusal = name_refusal(record_field(line), "owner name");
      if (!refusal.empty()) return refuse(run, refusal);
      resolve_owner(run, entry, line);
    }
  }
  if (state.has_irm_lines) {
    state.echo_to_report = false;
    const bool got = read_next_line(run, reader, line);
    state.echo_to_report = true;
    if (!got) return turn::end_pass;
    refusal = line_refusal(reader, line);
    if (refusal.empty()) refusal = rights_line_refusal(line);
    if (!refusal.empty()) return refuse(run, refusal);
    if (run.options.process_irm) {
      entry.irm_text = rights_text(line);
      entry.irm = parse_restored_rights(entry.irm_text);
    }
  }

  record_target target = resolve_target(run, state.long_paths.get(), entry.path);
  if (refusal = target_refusal(target, entry.path); !refusal.empty()) return refuse(run, refusal);
  if (!entry_reachable(run, state, entry, target)) return turn::next;
  update_entry(run, state, entry, target);
  return turn::next;
}

turn handle_line(restore_run& run, owner_irm_pass_state& state, const std::string& line) {
  if (is_skipped_line(line)) return turn::next;
  if (line == "[K]Create_Directory") {
    state.create_directories = true;
    note_create_directory(run);
    return turn::next;
  }
  if (line == "[S]Bindery_Mode") {
    if (!run.options.bindery_mode) warn_bindery_keyword(run, run.options.owner_irm_file_name);
    return turn::next;
  }
  if (line == "[O]Ownership") {
    state.has_owner_lines = true;
    return turn::next;
  }
  if (line == "[I]IRM") {
    state.has_irm_lines = true;
    return turn::next;
  }
  if (line == "[L]EnableLongNameSupport") {
    enable_long_names(run, state.long_paths);
    return turn::next;
  }
  if (!is_record_marker(line)) return turn::next;
  return read_record(run, state);
}

std::string assignments_title(const run_options& options) {
  std::string title;
  if (options.process_owner) title += "Owner";
  if (options.process_owner && options.process_irm) title += " and ";
  if (options.process_irm) title += "IRM";
  return title + " assignments are being made:\n\n\n";
}

}  // namespace

void owner_irm_pass(restore_run& run) {
  data_file_reader& reader = run.owner_irm_file;
  owner_irm_pass_state state;
  start_pass(run, reader, run.options.owner_irm_file_name, &state.echo_to_report);
  show_and_record(run, "\n\n\t* * * * * * * * * * * * * * * * * * * * * * * * *\n\n The following ",
                  7);
  show_and_record(run, assignments_title(run.options), 7);

  std::string line;
  while (read_main_loop_line(run, reader, line)) {
    if (handle_line(run, state, line) == turn::end_pass) break;
    if (reader.file.at_end()) break;
  }
}
