// Option texts of the admin API: attribute and rights letters, ID texts.
#include <cstdio>

#include "admin_internal.h"
#include "rights_letters.h"

namespace {

// Changes only ASCII a to z, by the fixed distance of 32 ('f' is 102, 'F' is 70), so the locale
// has no say and other bytes pass through unchanged.
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace

// Commas are skipped wherever they stand, but text without a letter, such as "" or ",", fails. The
// bits gather in a local, so attributes keeps its old value on failure.
bool parse_attribute_letters(std::string_view text, uint8_t& attributes) {
  uint8_t bits = 0;
  bool any = false;
  for (char c : text) {
    if (c == ',') continue;
    bool known = false;
    for (const auto& entry : attribute_letters) {
      if (upper(c) == entry.letter) {
        bits |= static_cast<uint8_t>(entry.bit);
        known = true;
      }
    }
    if (!known) return false;
    any = true;
  }
  if (!any) return false;
  attributes = bits;
  return true;
}

bool parse_rights_letters(std::string_view text, uint16_t& rights) {
  // Zero rights need this explicit "-", as empty text is refused.
  if (text == "-") {
    rights = 0;
    return true;
  }
  if (text.empty()) return false;
  uint16_t bits = 0;
  for (char c : text) {
    bool known = false;
    for (const auto& entry : lettered_rights) {
      if (upper(c) == entry.letter) {
        bits |= entry.bit;
        known = true;
      }
    }
    if (!known) return false;
  }
  rights = bits;
  return true;
}

bool parse_object_id(std::string_view text, uint32_t& id) {
  // Ten characters are "0x" and eight hex digits, so the shifts below can't push a digit out of 32
  // bits.
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    return false;
  }
  uint32_t value = 0;
  for (char c : text.substr(2)) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (upper(c) >= 'A' && upper(c) <= 'F') {
      digit = upper(c) - 'A' + 10;
    } else {
      return false;
    }
    // "0x1F" gives 1, then 1 * 16 + 15 = 31.
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  id = value;
  return true;
}

std::string object_id_text(uint32_t id) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", id);
  return text;
}
