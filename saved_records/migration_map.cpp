/*
 * Turns the lines of a map file into rules and applies them to the names and paths of records.
 * read_map_file feeds numbered lines to add_line, which trims, converts and splits a line before
 * add_rule checks its sides and stores it. Rules sit in one vector in the order taken, and the
 * hash tables hold indexes into it, so a stored rule must keep its position. map_name and map_path
 * look up an upper-case key and raise the count of the rule they find; summary_lines reads those
 * counts, so it belongs after the mapping.
 */
#include "migration_map.h"

#include "codepage.h"
#include "console.h"
#include "long_paths.h"
#include "record_reader.h"
#include "text.h"

namespace {

// The blanks belong to the separator, so the '=' inside a name such as CN=Fred does not split the
// line.
constexpr std::string_view separator = " = ";

// "%.*s" takes its precision as an int, so the size has to be narrowed before it is passed.
int size_of(std::string_view text) {
  return static_cast<int>(text.size());
}

const char* kind_word(map_rule_kind kind) {
  return kind == map_rule_kind::name ? "name" : "path";
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_whitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_whitespace(text.back())) text.remove_suffix(1);
  return text;
}

bool is_ascii(std::string_view text) {
  // Without the cast, a byte such as 0x82 would be negative where char is signed and would pass as
  // ASCII.
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The volume of a path (with its ':') and what follows it without the one
// backslash that may stand right after the colon. False without a volume.
bool split_volume(std::string_view path, std::string_view& volume, std::string_view& rest) {
  const std::size_t colon = path.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  volume = path.substr(0, colon + 1);
  // A backslash before the colon, as in "SYS\X:DATA", means the colon does not end a volume name.
  // volume is already set by then, so the outputs count only when the result is true.
  if (volume.find('\\') != std::string_view::npos) return false;
  rest = path.substr(colon + 1);
  if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  return true;
}

// Why a side of a path rule cannot be a path: the reason, or empty. rest
// then holds what follows the volume without a backslash at either end.
std::string path_side_refusal(std::string_view side, const char* which, std::string& volume,
                              std::string& rest) {
  std::string_view volume_part, rest_part;
  if (!split_volume(side, volume_part, rest_part))
    return format_text("the %s path does not begin with a volume name and ':'", which);
  if (rest_part.find(':') != std::string_view::npos)
    return format_text("the %s path holds a second ':'", which);
  if (side.find_first_of("*?") != std::string_view::npos)
    return format_text("wildcard in the %s path", which);
  while (!rest_part.empty() && rest_part.back() == '\\') rest_part.remove_suffix(1);
  // split_volume took one backslash and the loop above took those at the end, so one still in
  // front comes from a side like "SYS:\\A".
  if (!rest_part.empty() && (rest_part.front() == '\\' ||
                             rest_part.find("\\\\") != std::string_view::npos))
    return format_text("the %s path has an empty name between two '\\'", which);
  if (side.size() > long_path_field_limit)
    return format_text("the %s path is longer than %zu characters", which, long_path_field_limit);
  // Written after the last check, so a refusal leaves volume and rest as they were.
  volume = std::string(volume_part);
  rest = std::string(rest_part);
  return {};
}

}  // namespace

std::string path_key(std::string_view path) {
  std::string_view volume, rest;
  if (!split_volume(path, volume, rest)) return {};
  std::string key = to_upper_ascii(volume);
  // The backslash is put in whether or not the path had one, so both forms share a key; a bare
  // volume gets none. One at the end of the path stays in the key, which is why add_rule strips it
  // first.
  if (!rest.empty()) {
    key += '\\';
    key += to_upper_ascii(rest);
  }
  return key;
}

std::string migration_map::add_line(int number, std::string_view line) {
  const std::string_view text = trimmed(line);
  // Tested before the length, so a long comment handed straight to add_line is still passed over.
  if (text.empty() || text.front() == '#') return {};
  if (text.size() > line_limit) return format_text("longer than %zu characters", line_limit);

  // Converted before anything is looked at: a side is compared and used as
  // code page 437 bytes, as the data files hold names and paths. ASCII
  // text is its own code page 437 form.
  std::string converted;
  utf8_refusal refusal;
  if (is_ascii(text)) {
    converted = text;
  } else if (!utf8_to_cp437(text, converted, refusal)) {
    if (refusal.invalid) return format_text("byte 0x%02X is not UTF-8 text", refusal.byte);
    return format_text("character U+%04X is not in code page 437",
                       static_cast<unsigned>(refusal.character));
  }
  // Whitespace at the ends is gone by now. A tab left inside, as in "name" TAB "A = B", is refused
  // here, before the rule's word is looked at.
  for (const char c : converted) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return format_text("control character 0x%02X", byte);
  }

  map_rule_kind kind;
  if (converted.starts_with("name ")) {
    kind = map_rule_kind::name;
  } else if (converted.starts_with("path ")) {
    kind = map_rule_kind::path;
  } else {
    return "not a rule: a rule is \"name OLD = NEW\" or \"path OLD = NEW\"";
  }
  // Both words are five bytes long with their blank, so one offset serves either kind.
  const std::string_view sides = std::string_view(converted).substr(5);
  const std::size_t split = sides.find(separator);
  if (split == std::string_view::npos) return "no \" = \" between the two sides";
  const std::string_view from = trimmed(sides.substr(0, split));
  const std::string_view to = trimmed(sides.substr(split + separator.size()));
  if (from.empty()) return format_text("the old %s is empty", kind_word(kind));
  if (to.empty()) return format_text("the new %s is empty", kind_word(kind));
  return add_rule(number, kind, std::string(from), std::string(to));
}

std::string migration_map::add_rule(int number, map_rule_kind kind, std::string from,
                                    std::string to) {
  // The position the rule will take in rules_. The tables store it before the push_back below, so
  // nothing may be added to rules_ in between.
  const std::size_t index = rules_.size();
  std::string key;
  path_target target;
  if (kind == map_rule_kind::name) {
    for (const std::string* side : {&from, &to})
      if (side->size() > record_field_limit)
        return format_text("the %s name is longer than %zu characters",
                           side == &from ? "old" : "new", record_field_limit);
    key = to_upper_ascii(from);
    // Every refusal comes before the first insertion, so a refused rule leaves the map unchanged.
    if (const auto known = names_.find(key); known != names_.end())
      return format_text("the name [%s] is mapped already in line %d", from.c_str(),
                         rules_[known->second].line);
    names_.emplace(std::move(key), index);
  } else {
    std::string volume, rest;
    if (std::string refusal = path_side_refusal(from, "old", volume, rest); !refusal.empty())
      return refusal;
    if (std::string refusal = path_side_refusal(to, "new", target.volume, target.rest);
        !refusal.empty())
      return refusal;
    // Trailing backslashes dropped: "SYS:\DATA\" names "SYS:\DATA".
    key = path_key(rest.empty() ? volume : volume + "\\" + rest);
    if (const auto known = paths_.find(key); known != paths_.end())
      return format_text("the path [%s] is mapped already in line %d", from.c_str(),
                         rules_[known->second].line);
    paths_.emplace(std::move(key), index);
    targets_.emplace(index, std::move(target));
  }
  // from and to are moved last because the refusals above still print from.
  rules_.push_back({kind, number, std::move(from), std::move(to), 0});
  return {};
}

const map_rule* migration_map::map_name(std::string_view name) {
  if (names_.empty()) return nullptr;
  const auto found = names_.find(to_upper_ascii(name));
  if (found == names_.end()) return nullptr;
  map_rule& rule = rules_[found->second];
  ++rule.records;
  // Points into rules_, so it holds until a further rule is added, which may move the vector's
  // storage.
  return &rule;
}

const map_rule* migration_map::map_path(std::string_view path, std::string& mapped, bool* whole) {
  if (paths_.empty()) return nullptr;
  std::string_view volume, rest;
  if (!split_volume(path, volume, rest)) return nullptr;
  const std::string key = path_key(path);
  // rest begins after the backslash that follows the volume in the key.
  const std::size_t rest_at = volume.size() + 1;
  // The longest leading part first: the whole key, then the part before
  // each backslash from the right, down to the volume alone.
  std::size_t end = key.size();
  for (;;) {
    if (const auto found = paths_.find(key.substr(0, end)); found != paths_.end()) {
      map_rule& rule = rules_[found->second];
      const path_target& target = targets_.at(found->second);
      ++rule.records;
      std::string tail = target.rest;
      // Offsets in key are turned into offsets in rest, which relies on upper-casing keeping the
      // length. For "SYS:DATA\OLDER" the key is "SYS:\DATA\OLDER"; a match at end 9 with rest_at 5
      // gives rest.substr(5), "OLDER". At the volume alone, end 4 gives offset 0, the whole rest.
      const std::string_view remainder =
          end < key.size() ? rest.substr(end + 1 - rest_at) : std::string_view();
      if (!remainder.empty()) {
        if (!tail.empty()) tail += '\\';
        tail += remainder;
      }
      mapped = target.volume;
      // path is read again after mapped was assigned, so it must not be a view of mapped.
      if (is_long_form(path)) mapped += '\\';
      mapped += tail;
      if (whole) *whole = remainder.empty();
      return &rule;
    }
    if (end == volume.size()) return nullptr;
    // Cuts at the backslash itself, so the next key tried has none at its end: 15, then 9, then 4
    // for "SYS:\DATA\OLDER".
    end = key.rfind('\\', end - 1);
    if (end == std::string::npos || end < volume.size()) return nullptr;
  }
}

migration_map::rule_lines migration_map::summary_lines(int indent) const {
  rule_lines lines;
  // Put together by hand: a map may have many thousands of rules.
  const std::string margin(static_cast<std::size_t>(indent), ' ');
  for (const map_rule& rule : rules_) {
    std::string text = margin + "line " + std::to_string(rule.line) + ": " +
                       kind_word(rule.kind) + ' ' + rule.from + " = " + rule.to;
    if (rule.records == 0) {
      lines.unused.push_back(std::move(text) + '\n');
    } else {
      text += "  (" + std::to_string(rule.records) + (rule.records == 1 ? " record)\n" : " records)\n");
      lines.changed.push_back(std::move(text));
    }
  }
  return lines;
}

std::string host_path_text(std::string_view path) {
  std::string text;
  if (utf8_to_cp437(path, text)) {
    bool printable = true;
    for (const char c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) printable = false;
    if (printable) return text;
  }
  text.clear();
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return text;
}

std::vector<std::string> read_map_file(const std::string& file_name, migration_map& map,
                                       std::size_t rule_limit) {
  std::vector<std::string> errors;
  const std::string shown = host_path_text(file_name);
  data_file_input input;
  if (!input.open(file_name)) {
    errors.push_back(format_text("Cannot open the map file [%s]: %s.\n", shown.c_str(),
                                 input.error_text().c_str()));
    return errors;
  }
  data_file_input::line line;
  int number = 0;
  while (input.read(line)) {
    ++number;
    std::string_view text = line.text;
    // A byte order mark, which some editors put before the first line, is
    // no part of the rule.
    if (number == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // A line the reader cut is refused without reaching add_line, even if it is a comment.
    const std::string reason =
        line.cut ? format_text("longer than %zu characters", migration_map::line_limit)
                 : map.add_line(number, text);
    if (!reason.empty()) {
      // Reached with the 21st refused line, so the list ends with 20 reasons and this notice.
      if (errors.size() == map_error_limit) {
        errors.push_back(format_text("The map file [%s] has more refused lines; the first %zu "
                                     "are shown.\n",
                                     shown.c_str(), map_error_limit));
        return errors;
      }
      errors.push_back(format_text("Map line %d: %.*s.\n", number, size_of(reason), reason.data()));
    }
    // Checked after the rule was added: on this refusal the map holds one rule more than the
    // limit. Rules from good lines stay in the map after other errors too, so it is complete only
    // when no error is returned.
    if (map.size() > rule_limit) {
      errors.push_back(format_text("The map file [%s] holds more than %zu rules.\n", shown.c_str(),
                                   rule_limit));
      return errors;
    }
  }
  // The loop ends alike at the end of the file and on a read error; this tells them apart.
  if (input.failed()) {
    errors.push_back(format_text("Error reading the map file [%s]: %s.\n", shown.c_str(),
                                 input.error_text().c_str()));
    return errors;
  }
  // Said only when no line was refused, since those reasons already explain an empty map.
  if (errors.empty() && map.empty())
    errors.push_back(format_text("The map file [%s] holds no rule.\n", shown.c_str()));
  return errors;
}

bool take_map_file_name(const char* argument, std::string& map_file_name) {
  const std::string name = argument ? argument : "";
  if (is_blank(name)) {
    plain_printf("Missing name for -m parameter\n");
    return false;
  }
  // A name already held is the sign of an earlier -m, so the caller must start with an empty
  // string. A refusal leaves it unchanged.
  if (!map_file_name.empty()) {
    plain_printf("Only one -m map file can be given.\n");
    return false;
  }
  map_file_name = name;
  return true;
}
