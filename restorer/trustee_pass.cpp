#include "trustee_pass.h"

#include <string>

#include "client.h"
#include "colour.h"
#include "console.h"
#include "pass_support.h"
#include "run_output.h"
#include "text.h"
#include "trustee_reading.h"

namespace {

int32_t& made_counter(restore_run& run, const trustee_record& record) {
  return record.is_directory ? run.counters.dir_trustees_made : run.counters.file_trustees_made;
}

const char* kind_text(const trustee_record& record) {
  return record.is_directory ? "D" : "F";
}

// The restore of each record the reading hands over: counted when its
// object line is read, counted off again by every failure that says why.
class trustee_restore : public trustee_reading_events {
 public:
  explicit trustee_restore(restore_run& run) : run_(run) {}

  void before_main_loop_read() override { take_pending_abort(run_); }
  bool stop_reading() const override { return run_.end.requested; }
  void main_loop_line() override { show_progress(run_, ".", colour::normal); }
  void create_directory_keyword() override { note_create_directory(run_); }
  void long_names_keyword() override { note_long_names(run_); }
  void bindery_keyword() override { warn_bindery_keyword(run_, run_.options.trustee_file_name); }

  void record_begun(const trustee_record& record) override {
    lines_before_ = run_.lines_shown;
    mappings_shown_ = false;
    switch (record.kind) {
      case 'D':
        ++run_.counters.dir_trustees_found;
        ++run_.counters.dir_trustees_made;
        show_progress(run_, "D", colour::warning);
        break;
      case 'F':
        ++run_.counters.file_trustees_found;
        ++run_.counters.file_trustees_made;
        show_progress(run_, "F", colour::file_mark);
        break;
      default:
        show_progress(run_, "E", colour::unknown_kind);
        break;
    }
  }

  // A record that will not be applied, with the line that says why: counted
  // as an error of its kind, or apart when it has none.
  void refused(const trustee_record& record, std::string_view reason) override {
    show_refusal(run_, reason);
    if (record.kind == directory_kind || record.kind == file_kind)
      --made_counter(run_, record);
    else
      ++run_.counters.trustee_records_of_no_kind;
  }

  void name_resolved(const trustee_record& record) override {
    if (record.name.outcome == name_outcome::wrong_form) {
      show_wrong_form(record);
      --made_counter(run_, record);
    } else if (record.name.outcome == name_outcome::lookup_failed) {
      report_lookup_failure(run_, record.trustee_name, record.name.code);
      run_.lacking.count(record.trustee_name, record.name.code);
      --made_counter(run_, record);
    }
  }

  void erase_from_d() override { report_erase_from_d(); }

  void listing_failed(const trustee_record& record, const record_target& target) override {
    show_listing_failure(run_, target);
    --made_counter(run_, record);
  }

  void record_ready(trustee_record& record, record_target& target,
                    trustee_reading& reading) override {
    if (!target_exists(record, target, reading)) return;
    if (!record.special) assign(record, target);
  }

  void record_ended(const trustee_record& record) override { show_mappings(record); }

 private:
  // What a map changed, once per record: after its last line, or before
  // the empty line that ends a failure's lines.
  void show_mappings(const trustee_record& record) {
    if (mappings_shown_) return;
    mappings_shown_ = true;
    show_mapping(run_, lines_before_, record.path_rule, record.saved_path, record.path);
    show_mapping(run_, lines_before_, record.name_rule, record.saved_name, record.trustee_name);
  }

  // A name of the wrong form for the mode: bindery names in NDS mode, NDS
  // names in migration mode.
  void show_wrong_form(const trustee_record& record) {
    const char* const path = record.path.c_str();
    const char* const name = record.trustee_name.c_str();
    const std::string line =
        run_.options.bindery_mode
            ? format_text(" *** Rights to [%s] not assigned to <%s>.\n", path, name)
            : format_text(" *** Rights to [%s] not assigned to %s.\n", path, name);
    show(run_, line, colour::warning);
    record_line(run_, " " + line);
  }

  // The target must exist (a missing directory is created when the file
  // asked for it). False when the record is done.
  bool target_exists(const trustee_record& record, record_target& target,
                     trustee_reading& reading) {
    const bool debug = run_.options.debug_flag;
    if (!record.is_directory) {
      // The workstation's file system resolves the path on the primary
      // connection, which is the target server's.
      if (test_file(target) == 0) return true;
      if (!debug) show(run_, "\n", colour::normal);
      show_and_record(run_, format_text("File <%s> does not exist. ", record.path.c_str()),
                      colour::error);
      show_and_record(run_, "Cannot assign rights.\n", colour::error);
      --made_counter(run_, record);
      return false;
    }

    const directory_test test = test_directory(run_.session.connection, target);
    if (test.allocated == nw_success) {
      if (test.released == nw_success) return true;
      if (!debug) plain_write("\n");
      report_release_failure(run_, test.released);
      --made_counter(run_, record);
      return false;
    }

    if (!debug) show(run_, "\n", colour::normal);
    show_and_record(run_, format_text("Directory <%s> does not exist.\n", record.path.c_str()),
                    colour::error);
    if (!reading.create_directories()) {
      show_and_record(run_,
                      format_text("Trustee <%s> not assigned.\n", record.trustee_name.c_str()),
                      colour::error);
      --made_counter(run_, record);
      if (debug) {
        report_missing_directory_code(run_, test.allocated);
      } else {
        show_mappings(record);
        show(run_, "\n", colour::normal);
      }
      return false;
    }
    if (create_missing_directory(run_, reading.long_paths(), record.path, target) != nw_success) {
      show_and_record(run_, " >> Not Created <<\n", colour::error);
      --made_counter(run_, record);
      return false;
    }
    show_and_record(run_, " >> Created <<\n", colour::success);
    return true;
  }

  // One NWAddTrustee call, one change on the server.
  void assign(const trustee_record& record, const record_target& target) {
    const nw_code code =
        NWAddTrustee(run_.session.connection, 0, target.path, record.id.bytes, record.mask);
    // Formatted only where it is shown: a restore without -r shows nothing
    // per assignment made.
    auto arrow = [&] {
      return format_text("     --> [%s][%s]\n", kind_text(record), record.path.c_str());
    };
    if (code != nw_success) {
      if (!run_.options.debug_flag) show(run_, "\n", colour::normal);
      show_and_record(run_, "NWAddTrustee failed: ", colour::error);
      show_and_record(run_, format_text("0x%x (%d)\n", static_cast<unsigned>(code), code),
                      colour::error);
      show_and_record(run_, arrow(), colour::path);
      --made_counter(run_, record);
      // [Public] is assigned by its fixed ID: a server without that object
      // (a 3.1x server) lacks the name.
      if (record.name.outcome == name_outcome::public_object && code == nw_no_such_object)
        run_.lacking.count(record.trustee_name, code);
      return;
    }
    if (run_.options.report_on) {
      show_and_record(
          run_,
          format_text(" %s is assigned %s\n", record.trustee_name.c_str(), record.rights.c_str()),
          colour::success);
      show_and_record(run_, arrow(), colour::path);
    }
  }

  restore_run& run_;
  long lines_before_ = 0;  // run_.lines_shown when the record was begun
  bool mappings_shown_ = false;
};

}  // namespace

bool trustee_pass(restore_run& run) {
  data_file_reader& reader = run.trustee_file;
  trustee_restore restore(run);
  trustee_reading reading(reader, name_lookup_of(run), restore, map_of(run));
  if (!start_pass(run, reader, run.options.trustee_file_name, nullptr)) return false;
  show_and_record(run, " The following trustee assignments are being made to\n", colour::normal);
  if (!reading.run()) report_read_error(run, reader);
  return !run.end.requested;
}
