#include "owner_irm_check.h"

#include <algorithm>
#include <functional>
#include <string>

#include "check_output.h"
#include "colour.h"
#include "console.h"
#include "dos_file.h"
#include "owner_irm_reading.h"
#include "target_view.h"
#include "text.h"

namespace {

// "[Unknown]", which the collector stores for an owner it could not name,
// and "O=[Unknown]": a restore never sets them.
bool is_unknown_owner(std::string_view name) {
  return equals_ignore_case(name, unknown_name) || is_unknown_nds_name(name);
}

// What the record's entry holds on the target: its information read from
// its directory, as a restore reads it before it writes it back.
struct entry_read {
  entry_state state = entry_state::there;
  nw_code code = nw_success;
  nw_entry_info info;
};

class owner_irm_comparison : public owner_irm_reading_events {
 public:
  owner_irm_comparison(check_run& run, const name_lookup& lookup) : run_(run), lookup_(lookup) {}

  void before_main_loop_read() override { poll_for_abort(run_); }
  bool stop_reading() const override { return run_.end.requested; }

  void bindery_keyword() override {
    show_and_record(run_, "\nWARNING: ", colour::warning);
    show_and_record(run_, "Bindery_Mode keyword found in ", colour::error);
    show_and_record(run_, format_text("data file (%s)\n", run_.options.owner_irm_file_name.c_str()),
                    colour::error);
    show_and_record(run_, "but -B flag not used!!\n", colour::error);
  }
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

  void record_begun(const owner_irm_record&) override {}

  void refused(const owner_irm_record& entry, std::string_view reason) override {
    record_finding(run_, line(finding_word::refused, entry).text(reason));
  }

  void owner_resolved(const owner_irm_record& entry) override {
    const std::string_view name = entry.owner_name;
    if (entry.owner.outcome == name_outcome::supervisor) {
      record_finding(run_,
                     line(finding_word::skipped, entry).text("the supervisor is never made owner"));
      return;
    }
    if (is_unknown_owner(name)) {
      record_finding(run_,
                     line(finding_word::skipped, entry).text("an unknown owner is never set"));
      return;
    }
    if (entry.owner.outcome == name_outcome::wrong_form) {
      record_finding(run_, line(finding_word::refused, entry)
                               .text(run_.options.bindery_mode ? "owner not a bindery name"
                                                               : "owner not an NDS name"));
      return;
    }
    note_name(run_, names_, lookup_, name, entry.owner, entry.owner_id, entry.saved_owner_name);
    if (entry.owner.outcome == name_outcome::lookup_failed) {
      record_finding(run_, line(finding_word::no_name, entry).code(entry.owner.code));
      end_if_network_failed(run_, entry.owner.code);
    }
  }

  void listing_failed(const owner_irm_record& entry, const record_target& target) override {
    record_finding(run_, line(finding_word::no_path, entry).code(target.code));
    end_if_network_failed(run_, target.code);
  }

  void record_ready(owner_irm_record& entry, record_target& target,
                    owner_irm_reading& reading) override {
    if (run_.end.requested) return;
    const entry_read read = read_entry(entry, target);
    if (read.state == entry_state::absent && entry.is_directory &&
        would_create(run_, reading.long_paths(), reading.create_directories(), entry.path,
                     target)) {
      record_finding(run_, line(finding_word::create, entry));
      return;
    }
    if (read.state != entry_state::there) {
      finding_line text = line(finding_word::no_path, entry);
      if (read.state == entry_state::failed) text.code(read.code);
      record_finding(run_, text);
      end_if_network_failed(run_, read.code);
      return;
    }
    if (read.code != nw_success) {
      run_.tally.count_unreadable();
      record_finding(run_, line(finding_word::differs, entry).target_unreadable(read.code));
      end_if_network_failed(run_, read.code);
      return;
    }
    compare_owner(entry, read.info);
    compare_irm(entry, read.info);
    list_extras(entry, target);
  }

 private:
  // A finding about the record: its kind, path and owner name (empty when
  // the run does not compare owners).
  finding_line line(finding_word word, const owner_irm_record& entry) const {
    finding_line text(word, finding_kind(entry.kind), entry.path);
    text.name(entry.owner_read ? entry.owner_name : std::string());
    return text;
  }

  // The entry's information. A directory is tested first as a restore
  // tests it; a file is looked for in its directory (hidden and system
  // files too), as a restore does when it cannot open it, and one that is
  // not found there and does not open either is not there. state absent or
  // failed: the entry's path test; there with a code: the information could
  // not be read.
  entry_read read_entry(const owner_irm_record& entry, const record_target& target) {
    const nw_connection connection = run_.session.connection;
    entry_read read;
    if (entry.is_directory) {
      const path_check test = check_directory(connection, target);
      if (test.state != entry_state::there) return {test.state, test.code, {}};
    } else if (!target.found || !target.parent_found) {
      return {entry_state::absent, target.found ? nw_invalid_path : target.code, {}};
    }
    nw_directory_handle handle = 0;
    const nw_code allocated =
        NWAllocTemporaryDirectoryHandle(connection, 0, target.parent, handle, nullptr);
    if (allocated != nw_success) {
      if (!entry.is_directory)
        return {says_absent(allocated) ? entry_state::absent : entry_state::failed, allocated, {}};
      read.code = allocated;
      return read;
    }
    read.code =
        scan_entry(connection, handle, target, entry_attributes(entry.is_directory), read.info);
    const nw_code released = NWDeallocateDirectoryHandle(connection, handle);
    // A file its directory does not give is one a restore says does not
    // exist, unless it opens (then the restore fails on its information).
    if (!entry.is_directory && read.code != nw_success) {
      if (read.code == nw_no_files_found)
        read.state = entry_state::absent;
      else if (test_file(target) != 0)
        read.state = entry_state::failed;
    }
    if (read.code == nw_success && released != nw_success) read.code = released;
    return read;
  }

  void compare_owner(const owner_irm_record& entry, const nw_entry_info& info) {
    if (!entry.owner_read || entry.owner_refused || is_unknown_owner(entry.owner_name)) return;
    if (object_id{info.owner} == entry.owner_id) {
      record_finding(run_, line(finding_word::same, entry).text("owner"));
      return;
    }
    record_finding(
        run_,
        line(finding_word::owner, entry).target_name(names_.name_of(lookup_, info.owner, false)));
  }

  void compare_irm(const owner_irm_record& entry, const nw_entry_info& info) {
    if (!entry.irm_read) return;
    finding_line text(info.inherited_rights == entry.irm ? finding_word::same : finding_word::irm,
                      entry.is_directory ? 'D' : 'F', entry.path);
    text.rights(entry.irm);
    if (info.inherited_rights == entry.irm)
      text.text("irm");
    else
      text.target_rights(info.inherited_rights);
    record_finding(run_, text);
  }

  // -x: an entry the trustee pass did not compare holds no trustee of the
  // save, so every trustee it holds is one the save does not.
  void list_extras(const owner_irm_record& entry, const record_target& target) {
    if (!run_.options.extras || run_.options.no_trustee) return;
    const std::string key = entry_key(target.path);
    const std::vector<uint64_t>& compared = run_.entries_with_trustees;
    if (std::binary_search(compared.begin(), compared.end(), std::hash<std::string>()(key))) return;
    const entry_trustees held = read_trustees(run_.session.connection, key);
    if (held.code != nw_success) {
      run_.tally.count_unreadable();
      finding_line text(finding_word::differs, entry.is_directory ? 'D' : 'F', entry.path);
      record_finding(run_, text.name("").target_unreadable(held.code));
      end_if_network_failed(run_, held.code);
      return;
    }
    for (const nw_trustee& trustee : held.list) {
      finding_line text(finding_word::extra, entry.is_directory ? 'D' : 'F', entry.path);
      text.name(names_.name_of(lookup_, trustee.id, true)).rights(trustee.rights);
      record_finding(run_, text);
    }
  }

  check_run& run_;
  name_lookup lookup_;
  target_names names_;
};

}  // namespace

bool check_owners_and_irms(check_run& run) {
  data_file_reader& reader = run.owner_irm_file;
  const name_lookup lookup{run.session.context, run.session.connection, run.options.bindery_mode,
                           run.options.back_to_3x};
  owner_irm_comparison comparison(run, lookup);
  owner_irm_reading reading(reader, lookup, {run.options.process_owner, run.options.process_irm},
                            comparison, run.options.map_file_name.empty() ? nullptr : &run.map);
  if (run.options.debug_flag)
    reader.echo = [](int number, const std::string& text) {
      plain_write(format_text("[Line # %d] = <%s>\n", number, text.c_str()));
    };
  show_and_record(
      run, format_text(" Owners and IRMs of [%s]:\n", run.options.owner_irm_file_name.c_str()),
      colour::normal);
  if (!reading.run()) {
    plain_printf("Error reading [%s]: %s.\n", reader.file.path().c_str(),
                 reader.file.error_text().c_str());
    request_end(run, 2);
  }
  if (run.end.requested) return false;
  run.compared.owners = run.options.process_owner && reading.has_owner_lines();
  run.compared.irms = run.options.process_irm && reading.has_irm_lines();
  return true;
}
