// TRUSTEE.DAT as a restore reads it: the main loop over its lines, the
// keywords ("[K]Create_Directory", "[L]EnableLongNameSupport",
// "[S]Bindery_Mode"), the three lines of each record after its "[Data]"
// marker, the refusals of damaged and over-long records, the trustee name
// resolved on the target in the run's mode, and the target of the record's
// path. What is done with a record (assigned by QVLOAD, compared by
// QVCHECK) and every word said about it belong to the program, which hears
// of each step through trustee_reading_events in the order the reading
// meets it.
//
// The rules: a line of the main loop read during which the file's end was
// met is not used (a last line without a line end); a record is refused
// with its reason (refusals.h), never dropped without a word, when the file
// ends inside it, when a blank or comment line or the next record's marker
// stands in place of one of its lines (that marker then starts the next
// record), when its kind letter is neither D nor F, and when a line of it is
// over-long, holds a NUL byte or ends the file without its line end; the
// lines of a refused record not yet read go back to the main loop, which
// ignores them, and which refuses a line of its own that is over-long or
// holds a NUL byte (a damaged marker). The name is resolved before the
// rights line is read.
//
// With a migration map (migration_map.h) a record's path and trustee name
// are mapped once both lines are read and found to fit their fields: the
// record then holds the new path and name, which the target is tested with
// and every line about it shows, and the rules that changed them with the
// old forms. A new path longer than its field is refused ("mapped path
// longer than N characters"), and a new name is resolved as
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

// One record as the reading builds it.
struct trustee_record {
  char kind = 0;  // the object line's kind letter: 'D' or 'F' for a record that goes on
  bool is_directory = false;
  std::string path;          // as the restore uses it (empty when its line was refused)
  // The blanks the path line ended with, which the reader trimmed: a long
  // name may end with them.
  std::string path_trailing;
  std::string trustee_name;  // as the restore uses it
  object_type type = object_type_user;
  std::string rights;  // the rights text (normally the bracketed field)
  rights_mask mask = 0;
  object_id id;  // the trustee's ID on the target once the name is resolved
  name_result name;
  bool special = false;  // the supervisor: never assigned
  // What a migration map changed: the rule that gave the path (the name),
  // null when none did, and the path (the name) as the file holds it.
  const map_rule* path_rule = nullptr;
  std::string saved_path;
  const map_rule* name_rule = nullptr;
  std::string saved_name;
};

class trustee_reading;

// What the reading tells its program. Every call happens at the point of
// the reading the comment names, so a program's lines come in the order
// they always did.
class trustee_reading_events {
 public:
  virtual ~trustee_reading_events() = default;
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
  // "[S]Bindery_Mode" in NDS mode (in migration mode it is expected).
  virtual void bindery_keyword() {}
  // The object line of a record was read; record.kind is its kind letter
  // (a record of another kind than 'D' or 'F' ends here).
  virtual void record_begun(const trustee_record& record) = 0;
  // The record is refused for reason (refusals.h); it ends here. A record
  // refused before its object line was read (record.kind 0), or whose kind
  // letter is neither D nor F, is of no kind: counted apart.
  virtual void refused(const trustee_record& record, std::string_view reason) = 0;
  // The name was resolved (record.name); a wrong form or a failed lookup
  // ends the record here.
  virtual void name_resolved(const trustee_record& record) = 0;
  // The rights text held a 'D', read as Erase.
  virtual void erase_from_d() {}
  // A directory on the way of a long-name path could not be listed
  // (target.code, target.listed_directory); the record ends here.
  virtual void listing_failed(const trustee_record& record, const record_target& target) = 0;
  // The record is whole, its name resolved (or the supervisor) and its
  // target found as far as the path resolution goes: the program tests and
  // applies or compares it. target may be changed (a created directory).
  virtual void record_ready(trustee_record& record, record_target& target,
                            trustee_reading& reading) = 0;
  // The record whose object line was read is done, whatever it came to:
  // after the last of its events.
  virtual void record_ended(const trustee_record&) {}
};

class trustee_reading {
 public:
  // reader must be open at its start; lookup says how names are resolved
  // and on which connection paths are; map, when not null, maps the
  // records' paths and names (and counts what each rule changed).
  trustee_reading(data_file_reader& reader, const name_lookup& lookup,
                  trustee_reading_events& events, migration_map* map = nullptr);
  trustee_reading(const trustee_reading&) = delete;
  trustee_reading& operator=(const trustee_reading&) = delete;

  // Reads the file to its end. False when a read failed
  // (reader.file.failed(): the reading stopped at once, never taking a cut
  // file for a whole one).
  bool run();

  // "[K]Create_Directory" was read: missing directories are to be created.
  bool create_directories() const { return create_directories_; }
  // Set by "[L]EnableLongNameSupport": the paths that follow are long-name
  // paths, resolved through it; null before.
  long_path_resolver* long_paths() const { return long_paths_.get(); }
  const name_lookup& lookup() const { return lookup_; }

 private:
  // What follows a line: the next line of the main loop, the end of the
  // pass, a failed read, or the record whose marker was just read inside
  // the record before it.
  enum class turn { next, end_pass, read_failed, next_record };
  turn handle_line(const std::string& line);
  turn read_record();
  turn read_record_lines(trustee_record& record, bool& begun);
  // A read inside a record: false with the turn to take when none was had
  // (the record refused when the file ended there).
  bool read_line(const trustee_record& record, std::string& line, turn& end);

  data_file_reader& reader_;
  name_lookup lookup_;
  trustee_reading_events& events_;
  migration_map* map_;
  bool create_directories_ = false;
  std::unique_ptr<long_path_resolver> long_paths_;
};
