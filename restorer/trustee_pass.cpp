#include "trustee_pass.h"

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

struct trustee_pass_state {
  bool create_directories = false;
  // Set by "[L]EnableLongNameSupport": the paths that follow are long-name
  // paths, resolved through this resolver.
  std::unique_ptr<long_path_resolver> long_paths;
};

// What a turn of the main loop leaves for the next one.
enum class turn { next, end_pass };

// One record as the pass builds it.
struct trustee_record {
  bool is_directory = false;
  std::string path;
  std::string trustee_name;
  object_type type = object_type_user;
  std::string rights;
  rights_mask mask = 0;
  object_id id;
  bool special = false;  // the supervisor: never assigned, counted as made
};

int32_t& made_counter(restore_run& run, const trustee_record& record) {
  return record.is_directory ? run.counters.dir_trustees_made : run.counters.file_trustees_made;
}

const char* kind_text(const trustee_record& record) {
  return record.is_directory ? "D" : "F";
}

// A name of the wrong form for the mode is refused before any lookup: bindery
// names in NDS mode, NDS names in migration mode.
bool name_refused_for_mode(restore_run& run, const trustee_record& record) {
  const std::string& name = record.trustee_name;
  std::string line;
  if (run.options.bindery_mode) {
    if (!is_unknown_nds_name(name) && !looks_like_nds_name(name)) return false;
    line = format_text(" *** Rights to [%s] not assigned to <%s>.\n", record.path.c_str(),
                       name.c_str());
  } else {
    if (looks_like_nds_name(name)) return false;
    line =
        format_text(" *** Rights to [%s] not assigned to %s.\n", record.path.c_str(), name.c_str());
  }
  show(run, line, 14);
  record_line(run, " " + line);
  return true;
}

// Step 3: special names, the form test and the lookup. False drops the
// record (its made count already taken off).
bool resolve_trustee(restore_run& run, trustee_record& record) {
  if (equals_ignore_case(record.trustee_name, supervisor_stored_name)) {
    record.special = true;
    return true;
  }
  // [Public] has the same ID on every NDS server: no lookup.
  if (equals_ignore_case(record.trustee_name, public_stored_name)) {
    record.id = public_object_id;
    return true;
  }
  if (name_refused_for_mode(run, record) ||
      look_up_object(run, record.trustee_name, record.type, record.id) != nw_success) {
    --made_counter(run, record);
    return false;
  }
  return true;
}

// Step 5: the target must exist (a missing directory is created when the
// file asked for it). False when the record is done.
bool target_exists(restore_run& run, trustee_pass_state& state, const trustee_record& record,
                   record_target& target) {
  const bool debug = run.options.debug_flag;
  if (!record.is_directory) {
    // The workstation's file system resolves the path on the primary
    // connection, which is the target server's.
    if (target.found && open_for_reading(target.path) == 0) return true;
    if (!debug) show(run, "\n", 7);
    show_and_record(run, format_text("File <%s> does not exist. ", record.path.c_str()), 12);
    show_and_record(run, "Cannot assign rights.\n", 12);
    --made_counter(run, record);
    return false;
  }

  const directory_test test = test_directory(run, target);
  if (test.allocated == nw_success) {
    if (test.released == nw_success) return true;
    if (!debug) plain_write("\n");
    report_release_failure(run, test.released);
    --made_counter(run, record);
    return false;
  }

  if (!debug) show(run, "\n", 7);
  show_and_record(run, format_text("Directory <%s> does not exist.\n", record.path.c_str()), 12);
  if (!state.create_directories) {
    show_and_record(run, format_text("Trustee <%s> not assigned.\n", record.trustee_name.c_str()),
                    12);
    --made_counter(run, record);
    if (debug)
      report_missing_directory_code(run, test.allocated);
    else
      show(run, "\n", 7);
    return false;
  }
  if (create_missing_directory(run, state.long_paths.get(), record.path, target) != nw_success) {
    show_and_record(run, " >> Not Created <<\n", 12);
    --made_counter(run, record);
    return false;
  }
  show_and_record(run, " >> Created <<\n", 10);
  return true;
}

// Step 6: one NWAddTrustee call, one change on the server.
void assign(restore_run& run, const trustee_record& record, const record_target& target) {
  const nw_code code =
      NWAddTrustee(run.session.connection, 0, target.path, record.id.bytes, record.mask);
  // Formatted only where it is shown: a restore without -r shows nothing per
  // assignment made.
  auto arrow = [&] {
    return format_text("     --> [%s][%s]\n", kind_text(record), record.path.c_str());
  };
  if (code != nw_success) {
    if (!run.options.debug_flag) show(run, "\n", 7);
    show_and_record(run, "NWAddTrustee failed: ", 12);
    show_and_record(run, format_text("0x%x (%d)\n", static_cast<unsigned>(code), code), 12);
    show_and_record(run, arrow(), 15);
    --made_counter(run, record);
    return;
  }
  if (run.options.report_on) {
    show_and_record(
        run,
        format_text(" %s is assigned %s\n", record.trustee_name.c_str(), record.rights.c_str()),
        10);
    show_and_record(run, arrow(), 15);
  }
}

// A record that will not be applied, with the line that says why: counted
// as an error.
turn refuse(restore_run& run, const trustee_record& record, const std::string& refusal) {
  show_refusal(run, refusal);
  --made_counter(run, record);
  return turn::next;
}

// The three lines after a "[Data]" marker. Any skipped line in their place
// drops the record; the lines not yet read go back to the main loop.
turn read_record(restore_run& run, trustee_pass_state& state) {
  data_file_reader& reader = run.trustee_file;
  trustee_record record;
  std::string line;
  std::string refusal;

  if (!read_pass_line(run, reader, line)) return turn::end_pass;
  if (is_skipped_line(line)) return turn::next;
  switch (record_kind(line)) {
    case 'D':
      record.is_directory = true;
      ++run.counters.dir_trustees_found;
      ++run.counters.dir_trustees_made;
      show_progress(run, "D", 14);
      break;
    case 'F':
      ++run.counters.file_trustees_found;
      ++run.counters.file_trustees_made;
      show_progress(run, "F", 13);
      break;
    default:
      show_progress(run, "E", 28);
      return turn::next;
  }
  if (refusal = line_refusal(reader, line); !refusal.empty()) return refuse(run, record, refusal);
  record.path = record_field(line);

  if (!read_pass_line(run, reader, line)) return turn::end_pass;
  if (is_skipped_line(line)) return turn::next;
  if (refusal = line_refusal(reader, line); !refusal.empty()) return refuse(run, record, refusal);
  record.type = type_of_kind(record_kind(line));
  record.trustee_name = record_field(line);

  refusal = path_refusal(record.path, state.long_paths != nullptr);
  if (refusal.empty()) refusal = name_refusal(record.trustee_name, "trustee name");
  if (!refusal.empty()) return refuse(run, record, refusal);

  if (!resolve_trustee(run, record)) return turn::next;

  if (!read_pass_line(run, reader, line)) return turn::end_pass;
  if (is_skipped_line(line)) return turn::next;
  refusal = line_refusal(reader, line);
  if (refusal.empty()) refusal = rights_line_refusal(line);
  if (!refusal.empty()) return refuse(run, record, refusal);
  record.rights = rights_text(line);
  record.mask = parse_restored_rights(record.rights);

  record_target target = resolve_target(run, state.long_paths.get(), record.path);
  if (refusal = target_refusal(target, record.path); !refusal.empty())
    return refuse(run, record, refusal);
  if (!target_exists(run, state, record, target)) return turn::next;
  if (!record.special) assign(run, record, target);
  return turn::next;
}

// One line of the main loop: a keyword, a record marker, or nothing.
turn handle_line(restore_run& run, trustee_pass_state& state, const std::string& line) {
  if (is_skipped_line(line)) return turn::next;
  if (line == "[K]Create_Directory") {
    state.create_directories = true;
    note_create_directory(run);
    return turn::next;
  }
  if (line == "[L]EnableLongNameSupport") {
    enable_long_names(run, state.long_paths);
    return turn::next;
  }
  if (line == "[S]Bindery_Mode") {
    if (!run.options.bindery_mode) warn_bindery_keyword(run, run.options.trustee_file_name);
    return turn::next;
  }
  if (!is_record_marker(line)) return turn::next;
  return read_record(run, state);
}

}  // namespace

void trustee_pass(restore_run& run) {
  data_file_reader& reader = run.trustee_file;
  trustee_pass_state state;
  start_pass(run, reader, run.options.trustee_file_name, nullptr);
  show_and_record(run, " The following trustee assignments are being made to\n", 7);

  std::string line;
  while (read_main_loop_line(run, reader, line)) {
    if (handle_line(run, state, line) == turn::end_pass) break;
    if (reader.file.at_end()) break;
  }
}
