// Key words of characters and the decoding of terminal input.
#include "key_decoder.h"

#include <array>
#include <string>

#include "codepage.h"
#include "keyboard.h"

namespace {

// Scan codes of the US PC keyboard for 0x20..0x7E, by character.
constexpr std::array<uint8_t, 95> printable_scan_codes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

uint16_t word(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>(scan << 8 | character);
}

// The key of "ESC [ <number> ~", 0 for an unknown number.
uint16_t tilde_key(int number) {
  switch (number) {
    case 1:
    case 7:
      return key_home;
    case 2:
      return key_insert;
    case 3:
      return key_delete;
    case 4:
    case 8:
      return key_end;
    case 5:
      return key_page_up;
    case 6:
      return key_page_down;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint16_t>(key_f1 + ((number - 11) << 8));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint16_t>(key_f1 + ((number - 12) << 8));
    case 23:
      return key_f11;
    case 24:
      return key_f12;
    default:
      return 0;
  }
}

// The key of a final byte that names its key by itself (cursor keys, Home,
// End, F1-F4 of "ESC O" and of modified "ESC [ 1 ; m" forms), 0 otherwise.
uint16_t letter_key(char final_byte) {
  switch (final_byte) {
    case 'A':
      return key_up;
    case 'B':
      return key_down;
    case 'C':
      return key_right;
    case 'D':
      return key_left;
    case 'H':
      return key_home;
    case 'F':
      return key_end;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint16_t>(key_f1 + ((final_byte - 'P') << 8));
    default:
      return 0;
  }
}

// Outcome of decoding at one place: the bytes used (0 when the tail is
// incomplete and more may follow) and the key (0 when dropped).
struct step {
  size_t used;
  uint16_t key;
};

// "ESC [" sequences: parameter bytes, intermediate bytes, one final byte.
step decode_csi(std::string_view s, bool quiet) {
  size_t i = 2;
  if (i < s.size() && s[i] == '[') {
    // The Linux console's F1-F5: ESC [ [ A..E.
    if (i + 1 >= s.size()) return {quiet ? s.size() : 0, 0};
    const char final_byte = s[i + 1];
    const uint16_t key =
        final_byte >= 'A' && final_byte <= 'E' ? key_f1 + ((final_byte - 'A') << 8) : 0;
    return {i + 2, static_cast<uint16_t>(key)};
  }
  int first_number = -1;
  bool in_first = true;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) {
    if (s[i] >= '0' && s[i] <= '9' && in_first) {
      first_number = (first_number < 0 ? 0 : first_number) * 10 + (s[i] - '0');
      if (first_number > 1000) first_number = 1000;
    } else {
      in_first = false;
    }
    ++i;
  }
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
  if (i >= s.size()) return {quiet ? s.size() : 0, 0};
  const char final_byte = s[i];
  if (final_byte < 0x40 || final_byte > 0x7E) {
    // Broken off by something that is no part of a sequence: drop what came
    // so far and decode that byte on its own.
    return {i, 0};
  }
  if (final_byte == '~') return {i + 1, tilde_key(first_number)};
  if (final_byte == 'Z') return {i + 1, 0x0F00};  // Shift-Tab
  return {i + 1, letter_key(final_byte)};
}

// A UTF-8 character from the terminal, as its code page 437 byte.
step decode_utf8(std::string_view s, bool quiet) {
  const auto lead = static_cast<uint8_t>(s[0]);
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return {1, 0};
  }
  size_t i = 1;
  for (; i < length && i < s.size(); ++i) {
    if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return {i, 0};
  }
  if (i < length) return {quiet ? s.size() : 0, 0};
  std::string byte;
  if (!utf8_to_cp437(s.substr(0, length), byte) || byte.size() != 1) return {length, 0};
  return {length, pc_key_word(static_cast<uint8_t>(byte[0]))};
}

step decode_one(std::string_view s, bool quiet) {
  const auto b = static_cast<uint8_t>(s[0]);
  if (b == 0x1B) {
    if (s.size() < 2) return {quiet ? 1u : 0u, key_esc};
    switch (s[1]) {
      case '[':
        return decode_csi(s, quiet);
      case 'O':
        if (s.size() < 3) return {quiet ? s.size() : 0, 0};
        if (s[2] == 'M') return {3, key_enter};  // keypad Enter
        return {3, letter_key(s[2])};
      case 0x1B:
        return {1, key_esc};
      default:
        // ESC with another key at once is an Alt combination: no key here.
        return {2, 0};
    }
  }
  if (b == 0x7F || b == 0x08) return {1, key_backspace};
  if (b == 0x00) return {1, 0x0300};  // Ctrl-Space, as Ctrl-2 on the PC
  if (b >= 0x80) return decode_utf8(s, quiet);
  return {1, pc_key_word(b)};
}

}  // namespace

uint16_t pc_key_word(uint8_t character) {
  switch (character) {
    case 27:
      return key_esc;
    case 13:
    case 10:
      return key_enter;
    case 8:
      return key_backspace;
    case 9:
      return key_tab;
    case 0x1C:
      return word(0x2B, character);
    case 0x1D:
      return word(0x1B, character);
    case 0x1E:
      return word(0x07, character);
    case 0x1F:
      return word(0x0C, character);
    case 0x7F:
      return word(0x0E, character);
    default:
      break;
  }
  if (character >= 1 && character <= 26) {
    // Control letters keep the scan code of their letter.
    return word(printable_scan_codes['a' + character - 1 - 0x20], character);
  }
  if (character >= 0x20 && character <= 0x7E) {
    return word(printable_scan_codes[character - 0x20], character);
  }
  return word(0, character);
}

size_t decode_terminal_keys(std::string_view bytes, bool quiet, std::vector<uint16_t>& keys) {
  size_t position = 0;
  while (position < bytes.size()) {
    const step s = decode_one(bytes.substr(position), quiet);
    if (s.used == 0) break;
    if (s.key != 0) keys.push_back(s.key);
    position += s.used;
  }
  return position;
}
