#include "owner_irm_reading.h"

#include "refusals.h"

namespace {

// The map's rule on a record's path, the saved path kept beside it; the
// refusal of a mapped path that cannot be used, else an empty text.
std::string map_path(migration_map& map, bool long_names, owner_irm_record& entry) {
  std::string mapped;
  bool whole = false;
  if (!(entry.path_rule = map.map_path(entry.path, mapped, &whole))) return {};
  entry.saved_path = std::move(entry.path);
  entry.path = std::move(mapped);
  // The blanks belong to the record's last long name, which a rule that
  // named the whole path replaced.
  if (whole) entry.path_trailing.clear();
  std::string refusal = mapped_path_refusal(entry.path, long_names);
  if (refusal.empty()) split_path(entry.path, entry.parent, entry.name);
  return refusal;
}

// The owner named in the record (through the map's rule when one names
// it) resolved on the target.
void resolve_owner(migration_map* map, const name_lookup& lookup, owner_irm_record& entry) {
  if (map && (entry.owner_rule = map->map_name(entry.owner_name))) {
    entry.saved_owner_name = std::move(entry.owner_name);
    entry.owner_name = entry.owner_rule->to;
    entry.owner = resolve_mapped_name(lookup, entry.owner_name, entry.type, false, entry.owner_id);
  } else {
    entry.owner = resolve_owner_name(lookup, entry.owner_name, entry.type, entry.owner_id);
  }
  entry.owner_refused = entry.owner.outcome != name_outcome::found;
}

}  // namespace

owner_irm_reading::owner_irm_reading(data_file_reader& reader, const name_lookup& lookup,
                                     owner_irm_wanted wanted, owner_irm_reading_events& events,
                                     migration_map* map)
    : reader_(reader), lookup_(lookup), wanted_(wanted), events_(events), map_(map) {}

bool owner_irm_reading::run() {
  std::string line;
  for (;;) {
    events_.before_main_loop_read();
    if (events_.stop_reading()) return true;
    if (!read_data_line(reader_, line)) return !reader_.file.failed();
    if (reader_.file.at_end()) {
      // A last line without its line end is not used, but a record marker
      // there is a record the file was cut in.
      if (is_record_marker(line) && information_present())
        events_.refused(owner_irm_record{}, file_end_refusal());
      return true;
    }
    events_.main_loop_line();
    turn next = handle_line(line);
    while (next == turn::next_record) next = read_record();
    if (next == turn::read_failed) return false;
    if (next == turn::end_pass || reader_.file.at_end()) return true;
  }
}

bool owner_irm_reading::read_next_line(const owner_irm_record& entry, std::string& line,
                                       turn& end) {
  for (;;) {
    if (events_.stop_reading()) {
      end = turn::end_pass;
      return false;
    }
    if (!read_data_line(reader_, line)) {
      if (reader_.file.failed()) {
        end = turn::read_failed;
      } else {
        events_.refused(entry, file_end_refusal());
        end = turn::end_pass;
      }
      return false;
    }
    if (!is_skipped_line(line)) return true;
  }
}

owner_irm_reading::turn owner_irm_reading::handle_line(const std::string& line) {
  if (is_skipped_line(line)) return turn::next;
  if (line == "[K]Create_Directory") {
    create_directories_ = true;
    events_.create_directory_keyword();
    return turn::next;
  }
  if (line == "[S]Bindery_Mode") {
    if (!lookup_.bindery_mode) events_.bindery_keyword();
    return turn::next;
  }
  if (line == "[O]Ownership") {
    has_owner_lines_ = true;
    return turn::next;
  }
  if (line == "[I]IRM") {
    has_irm_lines_ = true;
    return turn::next;
  }
  if (line == "[L]EnableLongNameSupport") {
    if (!long_paths_) long_paths_ = std::make_unique<long_path_resolver>();
    events_.long_names_keyword();
    return turn::next;
  }
  if (const std::string refusal = main_loop_refusal(reader_, line); !refusal.empty()) {
    events_.refused(owner_irm_record{}, refusal);
    return turn::next;
  }
  if (!is_record_marker(line)) return turn::next;
  return read_record();
}

// The warnings for information the run asks for and the file lacks. False
// when the reading ends here.
bool owner_irm_reading::information_present() {
  if (wanted_.irms && !has_irm_lines_ && !irm_warning_given_) {
    irm_warning_given_ = true;
    events_.irm_information_missing();
    if (!wanted_.owners) return false;
  }
  if (wanted_.owners && !has_owner_lines_ && !owner_warning_given_) {
    owner_warning_given_ = true;
    events_.ownership_information_missing();
    if (!wanted_.irms) return false;
  }
  return true;
}

// A record after its "[Data]" marker, the comment and blank lines between
// its lines passed over. A record that lost a line, or holds one that
// cannot be what it stands for, is refused; the lines of a refused record
// not yet read go back to the main loop, except a marker, which starts the
// next record.
owner_irm_reading::turn owner_irm_reading::read_record() {
  if (!information_present()) return turn::end_pass;
  owner_irm_record entry;
  bool begun = false;
  const turn next = read_record_lines(entry, begun);
  if (begun) events_.record_ended(entry);
  return next;
}

owner_irm_reading::turn owner_irm_reading::read_record_lines(owner_irm_record& entry, bool& begun) {
  std::string line;
  std::string refusal;
  turn end = turn::next;
  auto refuse = [&](const std::string& reason, turn then = turn::next) {
    events_.refused(entry, reason);
    return then;
  };

  if (!read_next_line(entry, line, end)) return end;
  if (starts_next_record(line, false)) return refuse(marker_refusal(reader_), turn::next_record);
  entry.kind = record_kind(line);
  entry.is_directory = entry.kind == directory_kind;
  begun = true;
  events_.record_begun(entry);
  if (entry.kind != directory_kind && entry.kind != file_kind) return refuse(kind_refusal(reader_));
  if (refusal = line_refusal(reader_, line, "path"); !refusal.empty()) return refuse(refusal);
  entry.path = record_field(line);
  entry.path_trailing = reader_.line_trailing;
  refusal = path_refusal(entry.path, long_paths_ != nullptr);
  if (refusal.empty() && !split_path(entry.path, entry.parent, entry.name))
    refusal = no_volume_refusal(entry.path);
  if (!refusal.empty()) return refuse(refusal);
  if (map_) {
    if (refusal = map_path(*map_, long_paths_ != nullptr, entry); !refusal.empty())
      return refuse(refusal);
  }

  if (has_owner_lines_) {
    if (!read_next_line(entry, line, end)) return end;
    if (starts_next_record(line, true)) return refuse(marker_refusal(reader_), turn::next_record);
    if (refusal = line_refusal(reader_, line, "owner"); !refusal.empty()) return refuse(refusal);
    if (wanted_.owners) {
      entry.owner_name = record_field(line);
      if (refusal = name_refusal(entry.owner_name, "owner name"); !refusal.empty())
        return refuse(refusal);
      entry.owner_read = true;
      entry.type = type_of_kind(record_kind(line));
      resolve_owner(map_, lookup_, entry);
      events_.owner_resolved(entry);
    }
  }
  if (has_irm_lines_) {
    echo_to_report_ = false;
    const bool got = read_next_line(entry, line, end);
    echo_to_report_ = true;
    if (!got) return end;
    if (starts_next_record(line, false)) return refuse(marker_refusal(reader_), turn::next_record);
    refusal = line_refusal(reader_, line, "rights");
    if (refusal.empty()) refusal = rights_line_refusal(line);
    if (!refusal.empty()) return refuse(refusal);
    if (wanted_.irms) {
      entry.irm_read = true;
      entry.irm_text = rights_text(line);
      const restored_rights rights = read_restored_rights(entry.irm_text);
      entry.irm = rights.mask;
      if (rights.erase_from_d) events_.erase_from_d();
    }
  }

  record_target target =
      resolve_target(lookup_.connection, long_paths_.get(), entry.path, entry.path_trailing);
  if (target.ambiguous) return refuse(ambiguous_path_refusal(entry.path));
  if (target.listing_failed) {
    events_.listing_failed(entry, target);
    return turn::next;
  }
  events_.record_ready(entry, target, *this);
  return turn::next;
}
