// DOS 8.3 names and wildcards. See dos_names.h.
#include "dos_names.h"

#include <algorithm>
#include <cstring>

#include "text.h"

namespace {

constexpr size_t base_width = 8;
constexpr size_t extension_width = 3;

bool all_dos_characters(std::string_view text) {
  for (char c : text) {
    if (!is_dos_name_character(c)) return false;
  }
  return true;
}

bool has_lower_case(std::string_view text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

// The limit counts characters kept, not characters read: REPORT+2024 cut to 8 gives REPORT20, the
// plus sign taking no room.
std::string keep_dos_characters(std::string_view text, size_t limit) {
  std::string out;
  for (char c : text) {
    if (out.size() == limit) break;
    if (is_dos_name_character(c)) out += c;
  }
  return out;
}

// Base and extension of a name or pattern. A leading dot belongs to the
// base: no entry is named so, but a pattern may be.
void split_name(std::string_view name, std::string_view& base, std::string_view& extension) {
  // A dot at position 0 does not split: .PROFILE is all base. A later dot still does, so
  // .CONFIG.OLD has the extension OLD.
  const size_t from = !name.empty() && name.front() == '.' ? 1 : 0;
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot < from) {
    base = name;
    extension = {};
  } else {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
}

// The parts of the DOS name of a long name before any ~N: the base and the
// extension of the name without its leading dots.
struct dos_parts {
  std::string base;
  std::string extension;
};

// Dropping the leading dots comes before the search for the last dot, so .txt becomes the base TXT
// with no extension rather than an empty base with one.
dos_parts dos_parts_of(std::string_view long_name) {
  dos_parts parts;
  // rest, base and extension are views into this string, so it must stay alive and unchanged until
  // the parts are copied out.
  std::string upper = to_upper_ascii(long_name);
  std::string_view rest = upper;
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  // Only the last dot separates. In my.file.tar.gz the base is MY.FILE.TAR, whose own dots are
  // then dropped as characters a DOS name cannot hold, giving MYFILETA and GZ.
  const size_t dot = rest.find_last_of('.');
  const std::string_view base = dot == std::string_view::npos ? rest : rest.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  parts.base = keep_dos_characters(base, base_width);
  parts.extension = keep_dos_characters(extension, extension_width);
  return parts;
}

std::string assemble(const dos_parts& parts, std::string_view base) {
  std::string name(base);
  // No dot is written for an empty extension, so "name." becomes NAME.
  if (!parts.extension.empty()) {
    name += '.';
    name += parts.extension;
  }
  return name;
}

// One part of a name against one part of a pattern, both as wide as the
// part may be: '*' turns the rest of the pattern part into '?', a '?' also
// matches the blank that pads a shorter name.
bool match_part(std::string_view pattern, std::string_view name, size_t width) {
  // Widened to the longer side so that overlong parts are compared in full, not cut, and so that
  // the fill count for '*' below cannot wrap.
  width = std::max({width, pattern.size(), name.size()});
  std::string expanded;
  for (char c : pattern) {
    if (c == '*') {
      // Whatever follows the '*' in this part is ignored: A*B matches just as A* does.
      expanded.append(width - expanded.size(), '?');
      break;
    }
    expanded += c;
  }
  // Blanks stand for the missing end of a part. READ? against README fails because the pattern's
  // sixth place is a blank and the name's is E.
  expanded.resize(width, ' ');
  std::string padded(name);
  padded.resize(width, ' ');
  for (size_t i = 0; i < width; ++i) {
    if (expanded[i] == '?') continue;
    const char a = expanded[i] >= 'a' && expanded[i] <= 'z' ? expanded[i] - 32 : expanded[i];
    const char b = padded[i] >= 'a' && padded[i] <= 'z' ? padded[i] - 32 : padded[i];
    if (a != b) return false;
  }
  return true;
}

}  // namespace

bool is_dos_name_character(char c) {
  // char may be signed, in which case bytes from 0x80 up would be negative and fail the comparison
  // below.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero of its string, so a zero byte has to be excluded first.
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool is_valid_dos_name(std::string_view name) {
  // Splitting at the first dot leaves any second one in the extension, where it is not a DOS name
  // character; that is how A.B.C is refused. A leading dot is refused through the empty base.
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    return !name.empty() && name.size() <= base_width && all_dos_characters(name);
  }
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = name.substr(dot + 1);
  return !base.empty() && base.size() <= base_width && all_dos_characters(base) &&
         !extension.empty() && extension.size() <= extension_width && all_dos_characters(extension);
}

bool is_stored_dos_name(std::string_view name) {
  return !has_lower_case(name) && is_valid_dos_name(name);
}

std::string dos_name_candidate(std::string_view long_name) {
  const dos_parts parts = dos_parts_of(long_name);
  if (parts.base.empty()) return {};
  return assemble(parts, parts.base);
}

std::string dos_name_key(std::string_view long_name) {
  const dos_parts parts = dos_parts_of(long_name);
  // A DOS name character is never '|', so the parts cannot run together: "+++.txt" gives |TXT and
  // "+++" gives a lone bar.
  return parts.base + "|" + parts.extension;
}

std::string generate_dos_name(std::string_view long_name,
                              const std::function<bool(std::string_view)>& taken,
                              unsigned first_suffix, unsigned* used_suffix) {
  // Set before any return, so a plain name and a failed search both report 0.
  if (used_suffix != nullptr) *used_suffix = 0;
  const dos_parts parts = dos_parts_of(long_name);
  // With an empty base the plain name would begin with a dot, as in .TXT, so the search goes
  // straight to ~N.
  if (!parts.base.empty()) {
    const std::string name = assemble(parts, parts.base);
    if (!taken(name)) return name;
  }
  const size_t room = base_width;
  for (unsigned n = first_suffix < 1 ? 1 : first_suffix;; ++n) {
    const std::string suffix = "~" + std::to_string(n);
    // This ends the loop: ~9999999 fills all eight places, and the next number no longer fits.
    if (suffix.size() > room) return {};
    // The base gives up only as many characters as the suffix needs: LONGNAME with ~10 becomes
    // LONGN~10, while ABC with ~1 keeps all three letters.
    const std::string base = parts.base.substr(0, room - suffix.size()) + suffix;
    const std::string name = assemble(parts, base);
    if (!taken(name)) {
      if (used_suffix != nullptr) *used_suffix = n;
      return name;
    }
  }
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  // Split into parts, "*" would have an empty extension and miss README.TXT, so it is answered
  // here. "*." does go through the parts and matches only names without an extension.
  if (pattern == "*" || pattern == "*.*") return true;
  std::string_view pattern_base;
  std::string_view pattern_extension;
  std::string_view name_base;
  std::string_view name_extension;
  split_name(pattern, pattern_base, pattern_extension);
  split_name(name, name_base, name_extension);
  return match_part(pattern_base, name_base, base_width) &&
         match_part(pattern_extension, name_extension, extension_width);
}

bool has_wildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}
