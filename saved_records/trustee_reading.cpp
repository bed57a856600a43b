#include "trustee_reading.h"

#include "refusals.h"

namespace {

// The map's rules on a record's path and trustee name, the saved ones kept
// beside them; the refusal of a mapped path that cannot be used, else an
// empty text.
std::string apply_map(migration_map& map, bool long_names, trustee_record& record) {
  std::string mapped;
  bool whole = false;
  if ((record.path_rule = map.map_path(record.path, mapped, &whole))) {
    record.saved_path = std::move(record.path);
    record.path = std::move(mapped);
    // The blanks belong to the record's last long name, which a rule that
    // named the whole path replaced.
    if (whole) record.path_trailing.clear();
  }
  if ((record.name_rule = map.map_name(record.trustee_name))) {
    record.saved_name = std::move(record.trustee_name);
    record.trustee_name = record.name_rule->to;
  }
  return record.path_rule ? mapped_path_refusal(record.path, long_names) : std::string();
}

}  // namespace

trustee_reading::trustee_reading(data_file_reader& reader, const name_lookup& lookup,
                                 trustee_reading_events& events, migration_map* map)
    : reader_(reader), lookup_(lookup), events_(events), map_(map) {}

bool trustee_reading::run() {
  std::string line;
  for (;;) {
    events_.before_main_loop_read();
    if (events_.stop_reading()) return true;
    if (!read_data_line(reader_, line)) return !reader_.file.failed();
    if (reader_.file.at_end()) {
      // A last line without its line end is not used, but a record marker
      // there is a record the file was cut in.
      if (is_record_marker(line)) events_.refused(trustee_record{}, file_end_refusal());
      return true;
    }
    events_.main_loop_line();
    turn next = handle_line(line);
    while (next == turn::next_record) next = read_record();
    if (next == turn::read_failed) return false;
    if (next == turn::end_pass || reader_.file.at_end()) return true;
  }
}

bool trustee_reading::read_line(const trustee_record& record, std::string& line, turn& end) {
  if (events_.stop_reading()) {
    end = turn::end_pass;
    return false;
  }
  if (read_data_line(reader_, line)) return true;
  if (reader_.file.failed()) {
    end = turn::read_failed;
  } else {
    events_.refused(record, file_end_refusal());
    end = turn::end_pass;
  }
  return false;
}

trustee_reading::turn trustee_reading::handle_line(const std::string& line) {
  if (is_skipped_line(line)) return turn::next;
  if (line == "[K]Create_Directory") {
    create_directories_ = true;
    events_.create_directory_keyword();
    return turn::next;
  }
  if (line == "[L]EnableLongNameSupport") {
    if (!long_paths_) long_paths_ = std::make_unique<long_path_resolver>();
    events_.long_names_keyword();
    return turn::next;
  }
  if (line == "[S]Bindery_Mode") {
    if (!lookup_.bindery_mode) events_.bindery_keyword();
    return turn::next;
  }
  if (const std::string refusal = main_loop_refusal(reader_, line); !refusal.empty()) {
    events_.refused(trustee_record{}, refusal);
    return turn::next;
  }
  if (!is_record_marker(line)) return turn::next;
  return read_record();
}

// The three lines after a "[Data]" marker. A record that lost a line, or
// holds one that cannot be what it stands for, is refused; the lines of a
// refused record not yet read go back to the main loop, except a marker,
// which starts the next record.
trustee_reading::turn trustee_reading::read_record() {
  trustee_record record;
  bool begun = false;
  const turn next = read_record_lines(record, begun);
  if (begun) events_.record_ended(record);
  return next;
}

trustee_reading::turn trustee_reading::read_record_lines(trustee_record& record, bool& begun) {
  std::string line;
  std::string refusal;
  turn end = turn::next;
  auto refuse = [&](const std::string& reason, turn then = turn::next) {
    events_.refused(record, reason);
    return then;
  };

  if (!read_line(record, line, end)) return end;
  if (starts_next_record(line, false)) return refuse(marker_refusal(reader_), turn::next_record);
  if (is_skipped_line(line)) return refuse(skipped_line_refusal(reader_));
  record.kind = record_kind(line);
  record.is_directory = record.kind == directory_kind;
  begun = true;
  events_.record_begun(record);
  if (record.kind != directory_kind && record.kind != file_kind)
    return refuse(kind_refusal(reader_));
  if (refusal = line_refusal(reader_, line, "path"); !refusal.empty()) return refuse(refusal);
  record.path = record_field(line);
  record.path_trailing = reader_.line_trailing;

  if (!read_line(record, line, end)) return end;
  if (starts_next_record(line, true)) return refuse(marker_refusal(reader_), turn::next_record);
  if (is_skipped_line(line)) return refuse(skipped_line_refusal(reader_));
  if (refusal = line_refusal(reader_, line, "trustee"); !refusal.empty()) return refuse(refusal);
  record.type = type_of_kind(record_kind(line));
  record.trustee_name = record_field(line);

  refusal = path_refusal(record.path, long_paths_ != nullptr);
  if (refusal.empty()) refusal = name_refusal(record.trustee_name, "trustee name");
  if (!refusal.empty()) return refuse(refusal);

  if (map_) {
    refusal = apply_map(*map_, long_paths_ != nullptr, record);
    if (!refusal.empty()) return refuse(refusal);
  }

  record.name =
      record.name_rule
          ? resolve_mapped_name(lookup_, record.trustee_name, record.type, true, record.id)
          : resolve_trustee_name(lookup_, record.trustee_name, record.type, record.id);
  record.special = record.name.outcome == name_outcome::supervisor;
  events_.name_resolved(record);
  if (record.name.outcome == name_outcome::wrong_form ||
      record.name.outcome == name_outcome::lookup_failed)
    return turn::next;

  if (!read_line(record, line, end)) return end;
  if (starts_next_record(line, false)) return refuse(marker_refusal(reader_), turn::next_record);
  if (is_skipped_line(line)) return refuse(skipped_line_refusal(reader_));
  refusal = line_refusal(reader_, line, "rights");
  if (refusal.empty()) refusal = rights_line_refusal(line);
  if (!refusal.empty()) return refuse(refusal);
  record.rights = rights_text(line);
  const restored_rights rights = read_restored_rights(record.rights);
  record.mask = rights.mask;
  if (rights.erase_from_d) events_.erase_from_d();

  record_target target =
      resolve_target(lookup_.connection, long_paths_.get(), record.path, record.path_trailing);
  if (target.ambiguous) return refuse(ambiguous_path_refusal(record.path));
  if (target.listing_failed) {
    events_.listing_failed(record, target);
    return turn::next;
  }
  events_.record_ready(record, target, *this);
  return turn::next;
}
