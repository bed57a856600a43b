/*
 * Turns rights masks into lettered text and back, object IDs into numbers and back, and picks the
 * letter and name a trustee or owner is stored under. Formatting and parsing share the table
 * lettered_rights, so they agree on which letter means which bit. When writing, the table index
 * fixes the column; when reading, the column does not matter.
 */
#include "rights.h"

#include "rights_letters.h"
#include "text.h"

// The written order of the letters (rights_letters.h) is also the field's.
static_assert(lettered_rights[0].bit == right_supervisor && lettered_rights[1].bit == right_read &&
              lettered_rights[7].bit == right_access_control);

std::string format_rights(rights_mask mask) {
  // Bits without a letter leave no trace: 0x0041 fills columns 1 and 6 and gives " R    F ".
  std::string field(8, ' ');
  for (int i = 0; i < 8; ++i)
    if (mask & lettered_rights[i].bit) field[i] = lettered_rights[i].letter;
  return field;
}

std::string format_rights_spaced(rights_mask mask) {
  std::string field = format_rights(mask);
  std::string spaced;
  // Eight characters and seven separators make 15, whatever the mask.
  for (int i = 0; i < 8; ++i) {
    if (i > 0) spaced.push_back(' ');
    spaced.push_back(field[i]);
  }
  return spaced;
}

rights_mask parse_rights(std::string_view field) {
  rights_mask mask = 0;
  // Position 0 is the opening bracket and 9 the closing one: only 1 to 8
  // carry letters, and a short text is read no further than its end.
  for (size_t at = 1; at <= 8 && at < field.size(); ++at) {
    char c = field[at];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Bits are ORed in, so a repeated letter changes nothing: "[RRRRRRRR]" gives 0x0001.
    for (const auto& right : lettered_rights)
      if (c == right.letter) mask |= right.bit;
  }
  return mask;
}

uint32_t object_id::little_endian() const {
  // Each byte is widened before its shift; left as a promoted int, a top byte of 0x80 or more
  // would not fit.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

object_id object_id::from_little_endian(uint32_t value) {
  return object_id{{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}};
}

char kind_letter(object_type type, bool bindery_mode) {
  if (!bindery_mode) return '?';
  if (type == object_type_user) return 'U';
  if (type == object_type_group) return 'G';
  return '?';
}

std::string nds_stored_name(const object_id& id, std::string_view canon_name, bool trustee_entry) {
  // ID and name must both match: the supervisor ID under "CN=Admin.O=Org" keeps that name.
  if (id == supervisor_object_id && equals_ignore_case(canon_name, "O=[Supervisor]"))
    return std::string(supervisor_stored_name);
  if (trustee_entry && id == public_object_id && equals_ignore_case(canon_name, "[Public]"))
    return std::string(public_stored_name);
  return std::string(canon_name);
}

std::string bindery_stored_name(const object_id& id, std::string_view object_name) {
  if (id == supervisor_object_id && equals_ignore_case(object_name, "Supervisor"))
    return std::string(supervisor_stored_name);
  return std::string(object_name);
}
