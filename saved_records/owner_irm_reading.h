// OWNER.IRM as a restore reads it: the main loop over its lines, the
// keywords ("[O]Ownership" and "[I]IRM", which say which lines a record
// holds, "[K]Create_Directory", "[L]EnableLongNameSupport",
// "[S]Bindery_Mode"), each record after its "[Data]" marker with the
// comment and blank lines between its lines passed over, the refusals of
// damaged and over-long records, the owner name resolved on the target in
// the run's mode, and the target of the record's path. What is done with a
// record (set by QVLOAD, compared by QVCHECK) and every word said about it
// belong to the program, which hears of each step through
// owner_irm_reading_events in the order the reading meets it.
//
// Owner lines are used only when the run asks for owners, IRM lines only
// when it asks for IRMs; both are checked for damage in every case. A
// record is refused with its reason (refusals.h), never dropped without a
// word, when the file ends inside it, when the next record's marker stands
// in place of one of its lines (that marker then starts the next record),
// when its kind letter is neither D nor F, and when a line of it is
// over-long, holds a NUL byte or ends the file without its line end; the
// main loop refuses a line of its own that is over-long or holds a NUL byte
// (a damaged marker). When the run asks for information the file lacks,
// the reading says so once and ends at the next record unless the run asks
// for the other kind too.
//
// With a migration map (migration_map.h) a record's path is mapped once it
// is found to fit its field, before it is split into the entry's directory
// and name, and the owner name once its line is read: the record then holds
// the new path and name, and the rules that changed them with the old
// forms. A new path longer than its field is refused ("mapped path longer
// than N characters"), and a new owner name is resolved as
// resolve_mapped_name says, in any mode and with no test of its form.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "long_paths.h"
#include "migration_map.h"
#include "names.h"
#include "record_reader.h"
#include "targets.h"

// What the run asks of the file (-o, -i).
struct owner_irm_wanted {
  bool owners = false;
  bool irms = false;
};

// One record as the reading builds it.
struct owner_irm_record {
  char kind = 0;  // the object line's kind letter: 'D' or 'F' for a record that goes on
  bool is_directory = false;
  std::string path;    // as the restore uses it (empty when its line was refused)
  // The blanks the path line ended with, which the reader trimmed: a long
  // name may end with them.
  std::string path_trailing;
  std::string parent;  // the path split at its last '\' or ':'
  std::string name;
  // The owner line, when the file has owner lines and the run asks for
  // owners: its name, type, the resolution and the ID on the target.
  bool owner_read = false;
  std::string owner_name;
  object_type type = object_type_user;
  name_result owner;
  object_id owner_id;
  bool owner_refused = true;  // no owner is to be set (also when none was read)
  // The IRM line, when the file has IRM lines and the run asks for IRMs.
  bool irm_read = false;
  std::string irm_text;
  rights_mask irm = 0;
  // What a migration map changed: the rule that gave the path (the owner
  // name), null when none did, and the path (the name) as the file holds
  // it.
  const map_rule* path_rule = nullptr;
  std::string saved_path;
  const map_rule* owner_rule = nullptr;
  std::string saved_owner_name;
};

class owner_irm_reading;

// What the reading tells its program, each at the point the comment names.
class owner_irm_reading_events {
 public:
  virtual ~owner_irm_reading_events() = default;
  // Before each read of the main loop (where a pending abort is taken).
  virtual void before_main_loop_read() {}
  // Asked before every read of the file: true ends the reading there, as a
  // run that is ending needs (the user's ESC, a failed network). The record
  // being read gets no event but record_ended, and run() returns true.
  virtual bool stop_reading() const { return false; }
  // A line of the main loop was read and will be used.
  virtual void main_loop_line() {}
  virtual void create_directory_keyword() {}
  // "[L]EnableLongNameSupport": the long-name resolver now exists.
  virtual void long_names_keyword() {}
  // "[S]Bindery_Mode" in NDS mode.
  virtual void bindery_keyword() {}
  // The run asks for IRMs (owners) and no "[I]IRM" ("[O]Ownership") came
  // before the first record; said once each.
  virtual void irm_information_missing() {}
  virtual void ownership_information_missing() {}
  // The object line of a record was read; entry.kind is its kind letter (a
  // record of another kind than 'D' or 'F' ends here).
  virtual void record_begun(const owner_irm_record& entry) = 0;
  // The record is refused for reason (refusals.h); it ends here. A record
  // refused before its object line was read (entry.kind 0), or whose kind
  // letter is neither D nor F, is of no kind: counted apart.
  virtual void refused(const owner_irm_record& entry, std::string_view reason) = 0;
  // The owner name was resolved (entry.owner); the record goes on in any
  // case, with owner_refused set unless the owner was found.
  virtual void owner_resolved(const owner_irm_record& entry) = 0;
  // The IRM text held a 'D', read as Erase.
  virtual void erase_from_d() {}
  // A directory on the way of a long-name path could not be listed; the
  // record ends here.
  virtual void listing_failed(const owner_irm_record& entry, const record_target& target) = 0;
  // The record is whole and its target found as far as the path resolution
  // goes: the program tests and applies or compares it.
  virtual void record_ready(owner_irm_record& entry, record_target& target,
                            owner_irm_reading& reading) = 0;
  // The record whose object line was read is done, whatever it came to:
  // after the last of its events.
  virtual void record_ended(const owner_irm_record&) {}
};

class owner_irm_reading {
 public:
  // reader must be open at its start; map, when not null, maps the
  // records' paths and owner names (and counts what each rule changed).
  owner_irm_reading(data_file_reader& reader, const name_lookup& lookup, owner_irm_wanted wanted,
                    owner_irm_reading_events& events, migration_map* map = nullptr);
  owner_irm_reading(const owner_irm_reading&) = delete;
  owner_irm_reading& operator=(const owner_irm_reading&) = delete;

  // Reads the file to its end. False when a read failed (the reading
  // stopped at once).
  bool run();

  bool create_directories() const { return create_directories_; }
  bool has_owner_lines() const { return has_owner_lines_; }
  bool has_irm_lines() const { return has_irm_lines_; }
  long_path_resolver* long_paths() const { return long_paths_.get(); }
  const name_lookup& lookup() const { return lookup_; }
  owner_irm_wanted wanted() const { return wanted_; }
  // False while the IRM line of a record is being read, true otherwise:
  // the restorer's debug echo of the lines goes to its report except there.
  const bool* echo_to_report() const { return &echo_to_report_; }

 private:
  // What follows a line: the next line of the main loop, the end of the
  // pass, a failed read, or the record whose marker was just read inside
  // the record before it.
  enum class turn { next, end_pass, read_failed, next_record };
  turn handle_line(const std::string& line);
  turn read_record();
  turn read_record_lines(owner_irm_record& entry, bool& begun);
  bool information_present();
  // The next line that is not a comment or blank: false with the turn to
  // take when none was had (the record refused when the file ended there).
  bool read_next_line(const owner_irm_record& entry, std::string& line, turn& end);

  data_file_reader& reader_;
  name_lookup lookup_;
  owner_irm_wanted wanted_;
  owner_irm_reading_events& events_;
  migration_map* map_;
  bool create_directories_ = false;
  bool has_owner_lines_ = false;
  bool has_irm_lines_ = false;
  bool irm_warning_given_ = false;
  bool owner_warning_given_ = false;
  bool echo_to_report_ = true;
  std::unique_ptr<long_path_resolver> long_paths_;
};
