// Turning bytes into PC key words: the scan codes of the characters, and the
// decoding of what a terminal in raw mode sends (escape sequences of the
// cursor and function keys, UTF-8 characters) into key words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Scan codes of the extended keys (character byte 0).
constexpr uint16_t key_up = 0x4800;
constexpr uint16_t key_down = 0x5000;
constexpr uint16_t key_left = 0x4B00;
constexpr uint16_t key_right = 0x4D00;
constexpr uint16_t key_home = 0x4700;
constexpr uint16_t key_end = 0x4F00;
constexpr uint16_t key_page_up = 0x4900;
constexpr uint16_t key_page_down = 0x5100;
constexpr uint16_t key_insert = 0x5200;
constexpr uint16_t key_delete = 0x5300;
constexpr uint16_t key_f1 = 0x3B00;  // F1..F10 follow one by one up to 0x4400
constexpr uint16_t key_f11 = 0x8500;
constexpr uint16_t key_f12 = 0x8600;
constexpr uint16_t key_tab = 0x0F09;

// The key word a PC keyboard gives for a character byte: 27 ESC, 13 and 10
// Enter, 8 Backspace, 9 Tab, the control letters, printable ASCII with the
// scan code of its key on a US keyboard; bytes 0x80..0xFF with scan code 0.
uint16_t pc_key_word(uint8_t character);

// Decodes the bytes a terminal sent into key words appended to keys and
// returns how many bytes were used. While more bytes may still follow
// (quiet false), an incomplete tail (a lone ESC, the start of a sequence or
// of a UTF-8 character) is left unused for the next call; once the input has
// been quiet for a moment (quiet true) everything is used: a lone ESC is the
// ESC key and an incomplete tail is dropped. Unknown sequences and
// characters outside code page 437 are dropped whole, never delivered as
// stray characters.
size_t decode_terminal_keys(std::string_view bytes, bool quiet, std::vector<uint16_t>& keys);
