// Code page 437 <-> UTF-8.
//
// The table holds the Unicode character of every byte 0x80..0xFF, and the PC
// screen glyph of every control byte for the cells of the screen. The way
// back accepts exactly the text that cp437_to_utf8 gives without glyphs:
// ASCII as it is and the 128 upper characters. The control glyphs are
// pictures of the screen, not characters of names, so they are refused
// rather than turned silently into control bytes.
#include "codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace {

// Bytes 0x80..0xFF.
constexpr std::array<char32_t, 128> upper_half = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Screen glyphs of the bytes 0x00..0x1F (0x00 shows as a blank cell).
constexpr std::array<char32_t, 32> control_glyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};
// Byte 0x7F lies outside both tables, so its glyph is held on its own.
constexpr char32_t delete_glyph = 0x2302;

// Appends c in the shortest UTF-8 form, six bits to each continuation byte. U+2551 takes three
// bytes: 2 goes into E2, 0x15 into 95 and 0x11 into 91. The table characters need at most three
// bytes; the four-byte form serves refused characters such as U+1F600, which are handed back as
// text.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The upper half sorted by character, for the way back.
using reverse_entry = std::pair<char32_t, uint8_t>;
// Derived from upper_half on the first call and kept, so the two directions cannot drift apart
// when a table entry changes. The pairs sort by character first, which the binary search in
// utf8_to_cp437 depends on.
const std::array<reverse_entry, 128>& reverse_table() {
  static const std::array<reverse_entry, 128> table = [] {
    std::array<reverse_entry, 128> t{};
    for (size_t i = 0; i < upper_half.size(); ++i) {
      t[i] = {upper_half[i], static_cast<uint8_t>(0x80 + i)};
    }
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

// Decodes one UTF-8 character at text[pos], advancing pos. False for a
// malformed, overlong or surrogate sequence or one beyond U+10FFFF.
bool decode_utf8(std::string_view text, size_t& pos, char32_t& c) {
  // The caller must make sure that pos is inside the text. The cast matters where char is signed:
  // a byte from 0x80 up would compare as negative.
  const auto lead = static_cast<uint8_t>(text[pos]);
  size_t length;
  // The smallest character that really needs the chosen length. E0 80 AF decodes to 0x2F, which is
  // below 0x800, so it is refused as overlong.
  char32_t minimum;
  if (lead < 0x80) {
    c = lead;
    ++pos;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    minimum = 0x80;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    minimum = 0x800;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    minimum = 0x10000;
    c = lead & 0x07;
  } else {
    // Lands here for a lone continuation byte (0x80..0xBF), for C0 and C1, which could only begin
    // overlong forms, and for F5 and above, which would pass U+10FFFF.
    return false;
  }
  // A sequence cut short by the end of the text is refused before its missing bytes are read.
  if (text.size() - pos < length) return false;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return false;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  // pos moves only on success. After a refusal it still stands at the lead byte, and c may hold a
  // half-built value.
  pos += length;
  return true;
}

}  // namespace

std::string cp437_to_utf8(std::string_view bytes, bool glyphs_for_controls) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (b >= 0x80) {
      // Upper bytes grow to two or three bytes of UTF-8, so the reserve above is only a lower
      // estimate of the size.
      append_utf8(out, upper_half[b - 0x80]);
    } else if (glyphs_for_controls && b < 0x20) {
      append_utf8(out, control_glyphs[b]);
    } else if (glyphs_for_controls && b == 0x7F) {
      append_utf8(out, delete_glyph);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string cp437_to_terminal_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (b >= 0x80) {
      // Upper bytes are mapped before anything else, so 0x9B goes out as U+00A2 and not as a raw
      // byte that a terminal could take for a control.
      append_utf8(out, upper_half[b - 0x80]);
    } else if (b == '\n' || b == '\r' || b == '\t' || b == '\b' || b == '\a') {
      out += ch;
    } else if (b < 0x20) {
      // Must come after the branch for the five kept controls, or a line feed would turn into its
      // glyph U+25D9. ESC (0x1B) ends up here and becomes U+2190.
      append_utf8(out, control_glyphs[b]);
    } else if (b == 0x7F) {
      append_utf8(out, delete_glyph);
    } else {
      out += ch;
    }
  }
  return out;
}

bool utf8_to_cp437(std::string_view text, std::string& out, utf8_refusal& refusal) {
  // text must not be a view of out, because out is emptied before text is read. After a refusal
  // out holds what was converted up to that point.
  out.clear();
  refusal = utf8_refusal{};
  const auto& table = reverse_table();
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    char32_t c;
    if (!decode_utf8(text, pos, c)) {
      refusal.invalid = true;
      refusal.byte = static_cast<unsigned char>(text[start]);
      return false;
    }
    // ASCII passes with its control bytes, which is what lets the plain output of cp437_to_utf8 be
    // read back unchanged.
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // The byte 0 in the search key sorts below every stored byte, so the search lands on the entry
    // for c itself if there is one. U+00FC finds its pair and gives 0x81; a character not in the
    // table lands on a larger one or on the end.
    const auto found = std::lower_bound(table.begin(), table.end(), reverse_entry{c, 0});
    if (found == table.end() || found->first != c) {
      refusal.character = c;
      return false;
    }
    out += static_cast<char>(found->second);
  }
  return true;
}

bool utf8_to_cp437(std::string_view text, std::string& out, std::string* bad_character) {
  // Cleared up front, so it is also empty after a success and after invalid UTF-8; only a
  // character that the page lacks fills it.
  if (bad_character) bad_character->clear();
  utf8_refusal refusal;
  if (utf8_to_cp437(text, out, refusal)) return true;
  if (bad_character && !refusal.invalid) {
    std::string character;
    append_utf8(character, refusal.character);
    *bad_character = character;
  }
  return false;
}

std::string escape_controls(std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&out](std::string_view bytes) {
    for (char ch : bytes) {
      const auto b = static_cast<uint8_t>(ch);
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 0x0F];
    }
  };
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    char32_t c;
    if (!decode_utf8(text, pos, c)) {
      escape(text.substr(start, 1));
      // A failed decode leaves pos where it was, so it has to be moved here or the loop would not
      // end. Moving by one byte keeps what follows: C3 followed by x gives \xc3 and then a plain
      // x.
      pos = start + 1;
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
      // Every byte of the character is escaped, so U+009B, held as C2 9B, gives \xc2\x9b.
      escape(text.substr(start, pos - start));
    } else {
      // A backslash passes through as it is, so typed text that looks like an escape cannot be
      // told from a real one; the result is for reading, not for converting back.
      out += text.substr(start, pos - start);
    }
  }
  return out;
}
