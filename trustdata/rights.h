// Rights masks, object IDs and the names under which trustees and owners are
// stored: the vocabulary shared by the collector, the restorer and the
// converter. Values and pure functions only: no state, and nothing here
// fails (a rights text is read letter by letter, whatever else it holds).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// NetWare file-system rights bits, for trustee rights and inherited rights
// masks alike. Only the eight lettered bits are ever written or read back.
using rights_mask = uint16_t;

constexpr rights_mask right_supervisor = 0x0100;
constexpr rights_mask right_read = 0x0001;
constexpr rights_mask right_write = 0x0002;
constexpr rights_mask right_create = 0x0008;
constexpr rights_mask right_erase = 0x0010;
constexpr rights_mask right_modify = 0x0080;
constexpr rights_mask right_file_scan = 0x0040;
constexpr rights_mask right_access_control = 0x0020;
constexpr rights_mask all_rights = 0x01FB;

// The eight characters of a rights field, in the order S R W C E M F A: the
// letter where the bit is set, a blank where it is not.
std::string format_rights(rights_mask mask);

// The eight characters joined by single blanks ("S R W C E M F A"), as the
// batch file writes them.
std::string format_rights_spaced(rights_mask mask);

// Reads a bracketed rights field: characters 1 to 8 are examined (0 and 9 are
// not); each letter S R W C E M F A in either case adds its bit wherever it
// stands, anything else adds nothing. A shorter text examines what it has.
rights_mask parse_rights(std::string_view field);

// A 32-bit object ID as the server delivers it: four bytes, compared as a
// whole and never swapped.
struct object_id {
  std::array<uint8_t, 4> bytes{};

  bool operator==(const object_id&) const = default;
  bool is_none() const { return bytes == std::array<uint8_t, 4>{}; }
  // The little-endian reading of the bytes, as debug lines print it.
  uint32_t little_endian() const;
  static object_id from_little_endian(uint32_t value);
};

constexpr object_id no_object_id{{0x00, 0x00, 0x00, 0x00}};
constexpr object_id supervisor_object_id{{0x00, 0x00, 0x00, 0x01}};
constexpr object_id public_object_id{{0x01, 0x00, 0x00, 0xFF}};

// A bindery object type held as delivered: the little-endian reading of its
// two bytes (bytes 00 01, a user, read as 0x0100).
using object_type = uint16_t;
constexpr object_type object_type_user = 0x0100;
constexpr object_type object_type_group = 0x0200;

// The letter in brackets before a stored trustee or owner name: 'U' or 'G'
// for a bindery user or group, '?' for anything else and always in NDS mode.
char kind_letter(object_type type, bool bindery_mode);

// The item letter before a stored path.
constexpr char directory_kind = 'D';
constexpr char file_kind = 'F';

constexpr std::string_view supervisor_stored_name = "[Supervisor][BIN]";
constexpr std::string_view public_stored_name = "[Public][NDS]";
constexpr std::string_view unknown_name = "[Unknown]";

// NDS mode: the stored name for an ID whose canonical name is canon_name.
// The supervisor ID under "O=[Supervisor]" becomes "[Supervisor][BIN]";
// for trustee entries only, the [Public] ID under "[Public]" becomes
// "[Public][NDS]" (names compared without case). Otherwise unchanged.
std::string nds_stored_name(const object_id& id, std::string_view canon_name, bool trustee_entry);

// Bindery mode: the supervisor ID under "Supervisor" (any case) becomes
// "[Supervisor][BIN]"; otherwise the name is unchanged.
std::string bindery_stored_name(const object_id& id, std::string_view object_name);
