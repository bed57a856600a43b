// Code page 437, the workstation's code page: names and paths are held and
// stored as its bytes; the terminal and nwsim speak UTF-8.
//
// Pure conversions on values: no state, every result a new string owned by
// the caller; a text that has no form in the other encoding is refused
// (false, with the reason), never changed quietly.
#pragma once

#include <string>
#include <string_view>

// UTF-8 text of CP437 bytes. Bytes 0x20..0x7E stay as they are; 0x80..0xFF
// become their letters and box characters. With glyphs_for_controls, the
// bytes 0x00..0x1F and 0x7F become their PC screen glyphs (a cell of the
// screen shows them); otherwise they pass through unchanged.
std::string cp437_to_utf8(std::string_view bytes, bool glyphs_for_controls = false);

// The UTF-8 text that shows CP437 bytes written as plain output on a
// terminal: as cp437_to_utf8, but every control byte other than line feed,
// carriage return, tab, backspace and bell, and 0x7F, becomes its PC screen
// glyph, so no byte of a name can make an escape sequence.
std::string cp437_to_terminal_text(std::string_view bytes);

// Why a UTF-8 text has no CP437 form: a byte that is not UTF-8 (invalid
// set, byte the first byte of the malformed sequence), or a character the
// code page lacks (character set).
struct utf8_refusal {
  bool invalid = false;
  unsigned char byte = 0;
  char32_t character = 0;
};

// The CP437 bytes of a UTF-8 text. False (and out unspecified) when the text
// is not valid UTF-8 or holds a character the code page lacks; bad_character
// then receives the offending character's UTF-8 text (empty for invalid UTF-8).
bool utf8_to_cp437(std::string_view text, std::string& out, std::string* bad_character = nullptr);
// The same, saying why a text was refused.
bool utf8_to_cp437(std::string_view text, std::string& out, utf8_refusal& refusal);

// UTF-8 text with every control character (0x00..0x1F, 0x7F and the C1
// controls U+0080..U+009F) and every byte that is not part of valid UTF-8
// written as \xHH (lower-case digits, one per byte), so that a message
// quoting what a user typed can go to a terminal and stay one line.
std::string escape_controls(std::string_view text);
