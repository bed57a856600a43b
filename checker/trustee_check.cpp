/*
 * Compares each trustee assignment of the save with what the target holds and records one finding
 * or more for it, without changing the target. check_trustees hands a trustee_comparison to
 * trustee_reading, which reads the file and calls back as each record is begun, resolved and
 * ready. A ready record goes through the path test, then the [Public] test, then the comparison
 * with the trustees of its entry. Neighbouring records of one entry share a single scan, held in
 * entry_group. finish must follow the last record, since an entry is closed only when the next one
 * begins.
 */
#include "trustee_check.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "check_output.h"
#include "colour.h"
#include "console.h"
#include "dos_file.h"
#include "target_view.h"
#include "text.h"
#include "trustee_reading.h"

namespace {

// The entry whose records the pass is at: its trustees on the target are
// read once for all of them, and with -x the trustees none of them names
// are listed when the next entry begins.
struct entry_group {
  bool open = false;
  std::string key;   // the entry's 8.3 path, compared without case
  std::string path;  // as the first record holds it
  char kind = 'D';
  // Set once held has been filled, also by a scan that failed, so a failure is not retried for
  // each record of the entry.
  bool read = false;
  entry_trustees held;
  std::vector<object_id> saved;  // the IDs its records name
};

class trustee_comparison : public trustee_reading_events {
 public:
  trustee_comparison(check_run& run, const name_lookup& lookup) : run_(run), lookup_(lookup) {}

  void before_main_loop_read() override { poll_for_abort(run_); }
  bool stop_reading() const override { return run_.end.requested; }

  // Only warns: the pass goes on, with names looked up in the mode the options chose.
  void bindery_keyword() override {
    show_and_record(run_, "\nWARNING: ", colour::warning);
    show_and_record(run_, "Bindery_Mode keyword found in ", colour::error);
    show_and_record(run_, format_text("data file (%s)\n", run_.options.trustee_file_name.c_str()),
                    colour::error);
    show_and_record(run_, "but -B flag not used!!\n", colour::error);
  }

  void record_begun(const trustee_record&) override {}

  void refused(const trustee_record& record, std::string_view reason) override {
    record_finding(run_, line(finding_word::refused, record).text(reason));
  }

  void name_resolved(const trustee_record& record) override {
    // Returns before note_name, so a name in the wrong form is reported as refused and is not
    // counted among the names the target lacks.
    if (record.name.outcome == name_outcome::wrong_form) {
      record_finding(run_, line(finding_word::refused, record).text(wrong_form_reason()));
      return;
    }
    note_name(run_, names_, lookup_, record.trustee_name, record.name, record.id,
              record.saved_name);
    // note_name has already put the name in the summary's list; this adds the record's own
    // finding, so the two counts keep in step.
    if (record.name.outcome == name_outcome::lookup_failed) {
      record_finding(run_, line(finding_word::no_name, record).code(record.name.code));
      end_if_network_failed(run_, record.name.code);
    }
  }

  void listing_failed(const trustee_record& record, const record_target& target) override {
    record_finding(run_, line(finding_word::no_path, record).code(target.code));
    end_if_network_failed(run_, target.code);
  }

  void record_ready(trustee_record& record, record_target& target,
                    trustee_reading& reading) override {
    // A callback before this one may have ended the run, and the tests below would still call the
    // server.
    if (run_.end.requested) return;
    const path_check test =
        record.is_directory ? check_directory(run_.session.connection, target) : check_file(target);
    if (test.state != entry_state::there) {
      not_there(record, target, test, reading);
      return;
    }
    // Comes before group_for, so a [Public] record the target cannot hold neither opens a group
    // nor enters the saved IDs.
    if (public_unknown(record)) return;
    entry_group& group = group_for(record, target);
    if (record.special) {
      // Saved although it is skipped, so that a supervisor trustee on the target is not listed as
      // an extra.
      group.saved.push_back(supervisor_object_id);
      record_finding(run_,
                     line(finding_word::skipped, record).text("the supervisor is never assigned"));
      return;
    }
    // Noted before the comparison: a trustee whose rights differ is still one the save names,
    // hence no extra.
    group.saved.push_back(record.id);
    const entry_trustees& held = trustees_of(group);
    if (held.code != nw_success) {
      // The finding below counts as differs; this second count lets the verdict tell it from an
      // assignment a restore would replace.
      run_.tally.count_unreadable();
      record_finding(
          run_,
          line(finding_word::differs, record).rights(record.mask).target_unreadable(held.code));
      end_if_network_failed(run_, held.code);
      return;
    }
    // Matches by object ID, not by name, so the target's names need not be read here.
    const auto trustee = std::find_if(held.list.begin(), held.list.end(),
                                      [&](const nw_trustee& t) { return t.id == record.id.bytes; });
    if (trustee == held.list.end()) {
      run_.tally.count_assignment_added();
      record_finding(run_, line(finding_word::missing, record).rights(record.mask));
    } else if (trustee->rights != record.mask) {
      record_finding(
          run_,
          line(finding_word::differs, record).rights(record.mask).target_rights(trustee->rights));
    } else {
      record_finding(run_, line(finding_word::same, record).rights(record.mask));
    }
  }

  // The end of the pass: the last entry's extras, and the entries the pass
  // compared, for the owner and IRM pass's extras.
  void finish() {
    // Must come before the sort, since it adds the last entry. The sort in turn must precede
    // unique, which drops only neighbours: 7, 3, 7 becomes 3, 7, 7 and then 3, 7.
    close_group();
    std::sort(entries_compared_.begin(), entries_compared_.end());
    entries_compared_.erase(std::unique(entries_compared_.begin(), entries_compared_.end()),
                            entries_compared_.end());
  }

  std::vector<uint64_t>& entries_compared() { return entries_compared_; }

 private:
  finding_line line(finding_word word, const trustee_record& record) const {
    finding_line text(word, finding_kind(record.kind), record.path);
    text.name(record.trustee_name);
    return text;
  }

  const char* wrong_form_reason() const {
    return run_.options.bindery_mode ? "not a bindery name" : "not an NDS name";
  }

  // An entry that is not there: created by the restore (one
  // "[K]Create_Directory" asked for it), or a record it cannot place.
  void not_there(const trustee_record& record, const record_target& target, const path_check& test,
                 const trustee_reading& reading) {
    // would_create stands last because it has effects: it remembers and counts the directory. It
    // must run only for a directory known to be absent, and before the [Public] test, so that
    // later records below the directory find it even when this one fails.
    if (record.is_directory && test.state == entry_state::absent &&
        would_create(run_, reading.long_paths(), reading.create_directories(), record.path,
                     target)) {
      if (public_unknown(record)) return;
      // A supervisor record still reports the directory as created but adds no assignment.
      if (!record.special) run_.tally.count_assignment_added();
      record_finding(run_, line(finding_word::create, record));
      return;
    }
    finding_line text = line(finding_word::no_path, record);
    // A code is shown only for a test that failed; for an absent entry the word no-path says
    // enough.
    if (test.state == entry_state::failed) text.code(test.code);
    record_finding(run_, text);
    end_if_network_failed(run_, test.code);
  }

  // "[Public][NDS]" is assigned by its fixed ID without a lookup; a 3.1x
  // server holds no such object, so the assignment a restore makes there
  // fails. True, with the record's no-name finding, when the target lacks
  // it. Asked of the target once: by the name Directory Services gives the
  // ID, or else the name its bindery gives it.
  bool public_unknown(const trustee_record& record) {
    if (record.name.outcome != name_outcome::public_object) return false;
    if (!public_code_known_) {
      std::string name;
      nw_object_type type = 0;
      public_code_ =
          NWDSMapIDToName(lookup_.context, lookup_.connection, public_object_id.bytes, name);
      // The bindery is asked only after a failure other than nw_store_failure, which is kept as
      // the answer.
      if (public_code_ != nw_success && public_code_ != nw_store_failure)
        public_code_ = NWGetObjectName(lookup_.connection, public_object_id.bytes, name, type);
      // Failures are kept as well, so every later [Public] record gets the same answer without
      // another call.
      public_code_known_ = true;
    }
    if (public_code_ == nw_success) return false;
    run_.tally.count_missing_name(record.trustee_name, public_code_);
    record_finding(run_, line(finding_word::no_name, record).code(public_code_));
    end_if_network_failed(run_, public_code_);
    return true;
  }

  entry_group& group_for(const trustee_record& record, const record_target& target) {
    // The key is the target's 8.3 path, so records that spell one entry differently still share a
    // group.
    std::string key = entry_key(target.path);
    if (group_.open && group_.key == key) return group_;
    // The old entry's extras need its key, path and saved IDs, so it is closed before they are
    // overwritten. The reference returned is to the one group there is, and its contents change
    // with the next entry.
    close_group();
    group_.open = true;
    group_.key = std::move(key);
    group_.path = record.path;
    group_.kind = record.is_directory ? 'D' : 'F';
    group_.read = false;
    group_.held = {};
    group_.saved.clear();
    return group_;
  }

  const entry_trustees& trustees_of(entry_group& group) {
    if (!group.read) {
      group.held = read_trustees(run_.session.connection, group.key);
      group.read = true;
    }
    return group.held;
  }

  void close_group() {
    if (!group_.open) return;
    group_.open = false;
    if (!run_.options.extras) return;
    // Keeps a hash, not the path, so a lookup must hash the upper-cased entry_key in the same way.
    // It is added before the scan's result is looked at, so an entry that could not be read is
    // included.
    entries_compared_.push_back(std::hash<std::string>()(group_.key));
    // This may be the entry's first scan, when all its records were the supervisor's.
    const entry_trustees& held = trustees_of(group_);
    if (held.code != nw_success) return;
    for (const nw_trustee& trustee : held.list) {
      const object_id id{trustee.id};
      if (std::find(group_.saved.begin(), group_.saved.end(), id) != group_.saved.end()) continue;
      finding_line text(finding_word::extra, group_.kind, group_.path);
      text.name(names_.name_of(lookup_, trustee.id, true)).rights(trustee.rights);
      record_finding(run_, text);
    }
  }

  check_run& run_;
  name_lookup lookup_;
  target_names names_;
  entry_group group_;
  std::vector<uint64_t> entries_compared_;
  bool public_code_known_ = false;
  nw_code public_code_ = nw_success;  // how the target answered for the [Public] ID
};

}  // namespace

bool check_trustees(check_run& run) {
  data_file_reader& reader = run.trustee_file;
  const name_lookup lookup{run.session.context, run.session.connection, run.options.bindery_mode,
                           run.options.back_to_3x};
  trustee_comparison comparison(run, lookup);
  trustee_reading reading(reader, lookup, comparison,
                          run.options.map_file_name.empty() ? nullptr : &run.map);
  if (run.options.debug_flag)
    reader.echo = [](int number, const std::string& text) {
      plain_write(format_text("[Line # %d] = <%s>\n", number, text.c_str()));
    };
  show_and_record(
      run, format_text(" Trustee assignments of [%s]:\n", run.options.trustee_file_name.c_str()),
      colour::normal);
  if (!reading.run()) {
    plain_printf("Error reading [%s]: %s.\n", reader.file.path().c_str(),
                 reader.file.error_text().c_str());
    request_end(run, 2);
  }
  // An ended run leaves before finish: the open entry may lack records still unread, and its
  // trustees would be listed as extras. The assignments are then not marked as compared either.
  if (run.end.requested) return false;
  comparison.finish();
  run.entries_with_trustees = std::move(comparison.entries_compared());
  run.compared.assignments = true;
  return true;
}
