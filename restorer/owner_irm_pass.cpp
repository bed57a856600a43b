#include "owner_irm_pass.h"

#include <string>

#include "client.h"
#include "colour.h"
#include "console.h"
#include "owner_irm_reading.h"
#include "pass_support.h"
#include "run_output.h"
#include "text.h"

namespace {

int32_t& found_counter(restore_run& run, const owner_irm_record& entry) {
  return entry.is_directory ? run.counters.dir_entries_found : run.counters.file_entries_found;
}

const char* kind_text(const owner_irm_record& entry) {
  return entry.is_directory ? "D" : "F";
}

std::string arrow_line(const owner_irm_record& entry) {
  return format_text("     --> [%s][%s]\n", kind_text(entry), entry.path.c_str());
}

// A failed scan or update shows where the progress line stood.
void break_progress_line(restore_run& run, const owner_irm_record& entry) {
  if (run.options.debug_flag)
    show(run, format_text("(this_is_a_dir = %d)\n", entry.is_directory ? 1 : 0), colour::error);
  else
    show(run, "\n", colour::normal);
}

// The update of each record the reading hands over: counted as found when
// its object line is read, taken off again when the entry cannot be
// reached; an IRM or owner counts as made only after an update that
// carried it.
class owner_irm_restore : public owner_irm_reading_events {
 public:
  explicit owner_irm_restore(restore_run& run) : run_(run) {}

  void before_main_loop_read() override { take_pending_abort(run_); }
  bool stop_reading() const override { return run_.end.requested; }
  void main_loop_line() override { show_progress(run_, ".", colour::normal); }
  void create_directory_keyword() override { note_create_directory(run_); }
  void long_names_keyword() override { note_long_names(run_); }
  void bindery_keyword() override { warn_bindery_keyword(run_, run_.options.owner_irm_file_name); }
  void irm_information_missing() override {
    show_and_record(
        run_,
        format_text("\nNo IRM information in [%s].\n", run_.options.owner_irm_file_name.c_str()),
        colour::error);
  }
  void ownership_information_missing() override {
    show_and_record(run_,
                    format_text("\nNo Ownership information in [%s].\n",
                                run_.options.owner_irm_file_name.c_str()),
                    colour::error);
  }

  void record_begun(const owner_irm_record& entry) override {
    lines_before_ = run_.lines_shown;
    mappings_shown_ = false;
    switch (entry.kind) {
      case 'D':
        ++run_.counters.dir_entries_found;
        show_progress(run_, "D", colour::warning);
        break;
      case 'F':
        ++run_.counters.file_entries_found;
        show_progress(run_, "F", colour::file_mark);
        break;
      default:
        show_progress(run_, "E", colour::unknown_kind);
        break;
    }
  }

  // A record that will not be applied, with the line that says why: counted
  // as found and never made, an error in the summary, or apart when it has
  // no kind.
  void refused(const owner_irm_record& entry, std::string_view reason) override {
    show_refusal(run_, reason);
    if (entry.kind != directory_kind && entry.kind != file_kind)
      ++run_.counters.owner_irm_records_of_no_kind;
  }

  void owner_resolved(const owner_irm_record& entry) override {
    if (entry.owner.outcome == name_outcome::wrong_form) {
      const std::string text =
          format_text(" *** Ownership of [%s] not assigned to:\n", entry.owner_name.c_str());
      show(run_, text, colour::warning);
      record_line(run_, " " + text);
    } else if (entry.owner.outcome == name_outcome::lookup_failed) {
      report_lookup_failure(run_, entry.owner_name, entry.owner.code);
      // "[Unknown]" stands for an owner the collector could not name: no
      // name to create or map on the target.
      if (!equals_ignore_case(entry.owner_name, unknown_name))
        run_.lacking.count(entry.owner_name, entry.owner.code);
    }
  }

  void erase_from_d() override { report_erase_from_d(); }

  void listing_failed(const owner_irm_record&, const record_target& target) override {
    show_listing_failure(run_, target);
  }

  void record_ready(owner_irm_record& entry, record_target& target,
                    owner_irm_reading& reading) override {
    if (!entry_reachable(entry, target, reading)) return;
    update_entry(entry, target, reading);
  }

  void record_ended(const owner_irm_record& entry) override { show_mappings(entry); }

 private:
  // What a map changed, once per record: after the line that names its
  // entry ("     --> [K][PATH]"), before the empty line that ends a
  // failure's lines, or else after its last line.
  void show_mappings(const owner_irm_record& entry) {
    if (mappings_shown_) return;
    mappings_shown_ = true;
    show_mapping(run_, lines_before_, entry.path_rule, entry.saved_path, entry.path);
    show_mapping(run_, lines_before_, entry.owner_rule, entry.saved_owner_name, entry.owner_name);
  }

  // "     --> [K][PATH]", shown and recorded, and what a map changed.
  void show_arrow(const owner_irm_record& entry, int colour) {
    show_and_record(run_, arrow_line(entry), colour);
    show_mappings(entry);
  }

  // " *** Unable to update:", the entry and why (" *** Above ... ***"), shown
  // and recorded.
  void show_unable(const owner_irm_record& entry, const char* why) {
    show_and_record(run_, " *** Unable to update:\n", colour::error);
    show_arrow(entry, colour::error);
    show_and_record(run_, why, colour::error);
  }

  // The entry must be reachable (a missing directory is created when the
  // file asked for it). False when the record is done.
  bool entry_reachable(owner_irm_record& entry, record_target& target, owner_irm_reading& reading) {
    const bool debug = run_.options.debug_flag;
    const bool report = run_.options.report_on;
    const nw_connection connection = run_.session.connection;
    if (!entry.is_directory) {
      if (test_file(target) == 0) return true;
      // A file that cannot be opened may still be on the server (hidden or
      // in use): look for it in its directory.
      nw_directory_handle handle = 0;
      if (!target.parent_found || NWAllocTemporaryDirectoryHandle(connection, 0, target.parent,
                                                                  handle, nullptr) != nw_success)
        return true;
      nw_entry_info info;
      const nw_code code = scan_entry(connection, handle, target, hidden_and_system, info);
      NWDeallocateDirectoryHandle(connection, handle);
      if (code == nw_success) return true;
      if (report) show_unable(entry, " *** Above file does not exist ***\n\n");
      --found_counter(run_, entry);
      return false;
    }

    const directory_test test = test_directory(connection, target);
    if (test.allocated == nw_success) {
      if (test.released == nw_success) return true;
      if (!debug && report) record_line(run_, "\n");
      report_release_failure(run_, test.released);
      --found_counter(run_, entry);
      return false;
    }
    if (!reading.create_directories()) {
      show_unable(entry, " *** Above directory does not exist ***\n\n");
      --found_counter(run_, entry);
      if (debug) report_missing_directory_code(run_, test.allocated);
      return false;
    }
    show_and_record(run_, format_text(" *** Directory <%s> does not exist. ", entry.path.c_str()),
                    colour::error);
    if (create_missing_directory(run_, reading.long_paths(), entry.path, target) != nw_success) {
      show_and_record(run_, " >> Not Created <<\n", colour::error);
      --found_counter(run_, entry);
      return false;
    }
    show_and_record(run_, " >> Created <<\n", colour::success);
    return true;
  }

  // The entry information is read from the parent directory, owner and IRM
  // are replaced and it is written back in one NWSetDirEntryInfo call.
  void update_entry(owner_irm_record& entry, const record_target& target,
                    const owner_irm_reading& reading) {
    const nw_connection connection = run_.session.connection;
    const uint16_t attributes = entry_attributes(entry.is_directory);
    // Not tested: with no handle the scan fails and says why.
    nw_directory_handle handle = 0;
    const bool have_handle =
        target.parent_found && NWAllocTemporaryDirectoryHandle(connection, 0, target.parent, handle,
                                                               nullptr) == nw_success;
    if (!have_handle) handle = 0;
    auto release = [&] {
      if (have_handle) NWDeallocateDirectoryHandle(connection, handle);
    };

    nw_entry_info info;
    nw_code code = scan_entry(connection, handle, target, attributes, info);
    if (code != nw_success) {
      break_progress_line(run_, entry);
      --found_counter(run_, entry);
      show_and_record(run_,
                      format_text("NWScanDirEntryInfo on [%s][%s\\%s] failed: ", kind_text(entry),
                                  entry.parent.c_str(), entry.name.c_str()),
                      colour::error);
      show_and_record(run_, format_text("0x%x (%d)\n", static_cast<unsigned>(code), code),
                      colour::error);
      show_mappings(entry);
      show_and_record(run_, "\n", colour::error);
      release();
      return;
    }

    const bool put_irm = run_.options.process_irm && reading.has_irm_lines();
    const bool put_owner =
        run_.options.process_owner && reading.has_owner_lines() && !entry.owner_refused;
    if (put_irm) info.inherited_rights = entry.irm;
    if (put_owner) info.owner = entry.owner_id.bytes;
    code = NWSetDirEntryInfo(connection, handle, attributes, info.sequence,
                             nw_change_owner | nw_change_irm, info);
    if (code == nw_entry_in_use) {
      show_unable(entry, " *** Above file is busy ***\n\n");
      release();
      return;
    }
    if (code != nw_success) {
      break_progress_line(run_, entry);
      show_and_record(run_, " *** NWSetDirEntryInfo failed:\n", colour::error);
      show_arrow(entry, colour::error);
      show_and_record(
          run_, format_text(" *** Error code: 0x%x (%d)\n\n", static_cast<unsigned>(code), code),
          colour::error);
      release();
      return;
    }

    restore_counters& counters = run_.counters;
    if (put_irm) ++(entry.is_directory ? counters.dir_irm_made : counters.file_irm_made);
    if (put_owner) ++(entry.is_directory ? counters.dir_owners_made : counters.file_owners_made);
    bool irm_line_shown = false;
    if (run_.options.report_on) {
      if (put_owner)
        show_and_record(run_,
                        format_text(" %s is assigned ownership to:\n", entry.owner_name.c_str()),
                        colour::success);
      show_arrow(entry, colour::success);
      if (put_irm) {
        show_and_record(run_, format_text(" IRM of %s assigned.\n\n", entry.irm_text.c_str()),
                        colour::success);
        irm_line_shown = true;
      }
    }
    if (!irm_line_shown) show_and_record(run_, "\n", colour::success);
    release();
  }

  restore_run& run_;
  long lines_before_ = 0;  // run_.lines_shown when the record was begun
  bool mappings_shown_ = false;
};

std::string assignments_title(const run_options& options) {
  std::string title;
  if (options.process_owner) title += "Owner";
  if (options.process_owner && options.process_irm) title += " and ";
  if (options.process_irm) title += "IRM";
  return title + " assignments are being made:\n\n\n";
}

}  // namespace

bool owner_irm_pass(restore_run& run) {
  data_file_reader& reader = run.owner_irm_file;
  owner_irm_restore restore(run);
  owner_irm_reading reading(reader, name_lookup_of(run),
                            {run.options.process_owner, run.options.process_irm}, restore,
                            map_of(run));
  if (!start_pass(run, reader, run.options.owner_irm_file_name, reading.echo_to_report()))
    return false;
  show_and_record(run, "\n\n\t* * * * * * * * * * * * * * * * * * * * * * * * *\n\n The following ",
                  colour::normal);
  show_and_record(run, assignments_title(run.options), colour::normal);
  if (!reading.run()) report_read_error(run, reader);
  return !run.end.requested;
}
