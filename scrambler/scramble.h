// The UserPassword scrambling of Zovivez: a columnar transposition of the
// password's characters, written out as hexadecimal text for the server
// modules' "[g|p]Qvel.CFG" files, and the way back from that text.
//
// Scrambling writes the password row by row into a grid of scramble_columns
// columns and reads it column by column; the cells the password leaves empty,
// and the places after the grid up to the password's length plus
// scramble_columns, become blanks. Unscrambling pads the text with blanks to
// whole rows and puts every character back at its row and column. The blanks
// the scrambling adds are trimmed off on the way back, so a password without
// leading or trailing blanks and without '!' comes back unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Column count of the transposition. The server modules' configuration
// reader unscrambles UserPassword with the same count, so this value must
// match theirs: changing it makes every UserPassword already written into a
// "[g|p]Qvel.CFG" file unreadable to them. Both directions of this program
// use it, so a text scrambled here is always read back here.
//
// Why 8: the modules are not part of this suite and nothing here records
// their count, so the value is this program's choice and the one place to
// change if theirs turns out different. Eight keeps the longest password
// that fits the 257-byte buffer at 248 characters, far longer than any
// password typed in practice, so the refusal only meets pasted junk; a
// larger count would shorten that limit and gain nothing. Note that a
// password of eight characters or fewer fills a single row and so comes out
// in its own order: the scrambling is a format the modules read, not a
// protection, and the configuration file must be guarded like the password.
constexpr int scramble_columns = 8;

// The working buffer of both directions: 256 characters and a terminator.
// A scrambled text is the password's length plus the column count long, so
// the longest password that fits is 256 - scramble_columns characters.
constexpr std::size_t scramble_buffer_size = 257;
constexpr std::size_t scramble_text_limit = scramble_buffer_size - 1;
constexpr std::size_t longest_password = scramble_text_limit - scramble_columns;

enum class scramble_status {
  done,
  too_long,           // the result would not fit the scramble buffer; output left empty
  not_hex,            // a character of the hexadecimal text is not a hexadecimal digit
  unreadable,         // the scrambled text would be read back as another password:
                      // a run of inner blanks would come back in another order
  exclamation,        // the password holds a '!', which would be read back as a blank
  control_character,  // a tab or another control character among the last
                      // cells of the grid would be read back as a blank
};

// Transposes a password of n characters into its scrambled text of n + columns
// characters: the character at index j goes to (j mod columns) * rows +
// (j div columns), rows being n / columns rounded up; every place the
// password does not fill, and every '!' of the password itself, becomes a
// blank. Returns too_long, with scrambled empty, when n + columns exceeds
// scramble_text_limit. columns must be positive.
scramble_status scramble_text(std::string_view password, std::string& scrambled,
                              int columns = scramble_columns);

// The reverse transposition: pads the text with blanks to a length k that is
// a multiple of columns, and puts the character read for row r of column col
// (the text holds the columns one after the other, rows = k / columns each)
// at r * columns + col. The result is k characters long; no trimming is done
// here. Returns too_long, with password empty, when k exceeds
// scramble_text_limit. columns must be positive.
scramble_status unscramble_text(std::string_view scrambled, std::string& password,
                                int columns = scramble_columns);

// Each byte of the text as two lower-case hexadecimal digits, nothing between
// them (a blank is "20", a byte 0x07 is "07").
std::string hex_form(std::string_view text);

// Reads the text two characters at a time, each pair a hexadecimal number
// giving one byte; a last single character gives one byte as well. Upper- and
// lower-case digits are accepted. The bytes end at the first zero byte, as
// the text of a C string would. Returns not_hex, with bytes empty, when any
// character is not a hexadecimal digit.
scramble_status decode_hex(std::string_view hex, std::string& bytes);

// The whole way from a trimmed, non-blank password to the hexadecimal text
// to be copied into the configuration file. Returns done, too_long,
// exclamation, unreadable or control_character (then hex is empty): every
// password the way back would not give back is refused rather than written
// where the modules would read a different one. Exclamation: the scrambling
// blanks every '!', so the way back reads a blank there (or nothing, at the
// end). The way back also trims the scrambled text before it works out the
// rows and pads it again with blanks, so whitespace among the last cells of
// the grid is lost. Unreadable: the grid ends in a run of at least
// scramble_columns such cells (inner blanks that fall into its last
// columns), so the way back counts fewer rows and reads the password in
// another order. Control_character: the rows stay, but a tab or another
// control character among those cells comes back as a blank.
scramble_status zovivez_password(std::string_view password, std::string& hex);

// The whole way back from a trimmed hexadecimal text to the password:
// decode, trim the scrambled text, unscramble, trim the result. Returns done,
// not_hex or too_long (then password is empty).
scramble_status recover_password(std::string_view hex, std::string& password);
