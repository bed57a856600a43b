// A migration map: the old names and paths of a save and the new ones a
// restore uses on the target, so a user renamed or moved to another
// container, or a directory that lives on another volume of the new server,
// is restored without editing the data files. QVLOAD and QVCHECK read it
// with -m FILE, whole and checked, before anything is asked of the server.
//
// The file is plain UTF-8 text, one rule a line; a line whose first
// non-blank character is '#', and a blank line, are passed over. A rule is
// its word, a blank, and two sides split at the first " = " (blank, equals,
// blank), each trimmed:
//
//   name JSMITH = .CN=John Smith.OU=Sales.O=Acme
//   path SYS:\DATA = VOL1:\DATA
//
// Its sides are converted to code page 437, as the programs' text arguments
// are. A name rule's old name is matched without regard to case against the
// trustee or owner name as the data file holds it (a special name such as
// "[Supervisor][BIN]" only when a rule names it). A path rule replaces the
// longest leading part of a record's path that one of its old paths names,
// on whole components and without regard to case: "SYS:\DATA" and
// "sys:data" name the same directory, and neither is a leading part of
// "SYS:\DATABASE". The new path keeps the form of the record's path (a
// backslash after the colon, or none), so a long-name path stays one and is
// still found by its long names. Each record is mapped once: rules do not
// chain. Rules are found by hashing, never by a scan of the map.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class map_rule_kind { name, path };

struct map_rule {
  map_rule_kind kind = map_rule_kind::name;
  int line = 0;      // its line in the map file
  std::string from;  // the old name or path, code page 437, as written
  std::string to;    // the new one
  long records = 0;  // the records whose name or path it changed
};

class migration_map {
 public:
  // The most rules a map holds, and the longest line of a map file.
  static constexpr std::size_t rule_limit = 100000;
  static constexpr std::size_t line_limit = 4096;

  migration_map() = default;
  migration_map(const migration_map&) = delete;
  migration_map& operator=(const migration_map&) = delete;

  // Takes line number of a map file: UTF-8 text without its line end,
  // trimmed or not. A comment or blank line adds nothing. Returns the
  // reason a line is refused, without its line number ("no \" = \" between
  // the two sides"), or an empty text when it was taken.
  std::string add_line(int number, std::string_view line);

  bool empty() const { return rules_.empty(); }
  std::size_t size() const { return rules_.size(); }
  const std::vector<map_rule>& rules() const { return rules_; }

  // The name rule whose old name is name (without regard to case), counted
  // as having changed one more record; null when no rule names it.
  const map_rule* map_name(std::string_view name);

  // The path rule whose old path is the longest leading part of path, on
  // whole components and without regard to case, counted as having changed
  // one more record; mapped then holds the new path: the rule's new path
  // with the rest of the record's path after it, in the record path's form.
  // Null (mapped untouched) when no rule's old path leads to path, and for
  // a path without a volume. whole, when given, says whether the rule's old
  // path was the whole path (nothing of the record's path is left in the
  // new one).
  const map_rule* map_path(std::string_view path, std::string& mapped, bool* whole = nullptr);

  // The summary's lines about the rules: every rule that changed records
  // with their count, then every rule that changed none (most often a
  // typing error in its old side), each after indent blanks and ending
  // with "\n": "line 3: path SYS:\DATA = VOL1:\DATA  (12 records)".
  struct rule_lines {
    std::vector<std::string> changed;
    std::vector<std::string> unused;
  };
  rule_lines summary_lines(int indent) const;

 private:
  struct path_target {
    std::string volume;  // "VOL1:"
    std::string rest;    // "DATA\SUB": no backslash at either end
  };
  std::string add_rule(int number, map_rule_kind kind, std::string from, std::string to);

  std::vector<map_rule> rules_;
  // Index of the rule by its old name in upper case.
  std::unordered_map<std::string, std::size_t> names_;
  // Index of the rule by the key of its old path (see path_key), and the
  // parts of each path rule's new path, by the rule's index.
  std::unordered_map<std::string, std::size_t> paths_;
  std::unordered_map<std::size_t, path_target> targets_;
};

// The key under which a volume path is matched: the volume in upper case
// with its ':', then "\COMPONENT" for each component, in upper case
// ("sys:data\x" and "SYS:\DATA\X" both give "SYS:\DATA\X"). Empty for a
// path without a volume name before its first ':'.
std::string path_key(std::string_view path);

// The refusal lines of reading a map file, each ending with "\n"; empty
// when it was read and taken whole. A line that cannot be a rule gives
// "Map line 7: REASON.", every such line up to error_limit of them; the
// file itself "Cannot open the map file [NAME]: REASON.", "Error reading
// the map file [NAME]: REASON.", "The map file [NAME] holds no rule." or
// "The map file [NAME] holds more than N rules.". file_name is a host
// path, used as it is; the lines show it as host_path_text gives it.
// rule_limit is the most rules taken.
constexpr std::size_t map_error_limit = 20;
std::vector<std::string> read_map_file(const std::string& file_name, migration_map& map,
                                       std::size_t rule_limit = migration_map::rule_limit);

// Takes -m's argument into map_file_name: the map file's name, a host path
// taken as it is. A blank name, and a second -m (which would silently take
// the place of the first map), are refused with a line on standard output
// ("Missing name for -m parameter", "Only one -m map file can be given.")
// and false.
bool take_map_file_name(const char* argument, std::string& map_file_name);

// A host path as the programs show it: its code page 437 form, or when it
// has none, its bytes with every one outside printable ASCII as '?'.
std::string host_path_text(std::string_view path);
