// Small text utilities used on option values and data-file lines.
//
// Whitespace is blank and the control characters 0x09 to 0x0D; bytes 0x80 to
// 0xFF are never whitespace, letters or digits.
#pragma once

#include <string>
#include <string_view>

bool is_whitespace(char c);
bool is_letter(char c);
bool is_digit(char c);

// 1 when the text is empty or all whitespace, else 0.
int is_blank(std::string_view text);

// Remove leading / trailing whitespace in place; return the same string.
std::string& trim_left(std::string& text);
std::string& trim_right(std::string& text);
// Both sides.
std::string& trim(std::string& text);

// Number of occurrences of c.
int count_char(std::string_view text, char c);

// n times: drop the first character and append a blank, keeping the length
// (an empty string stays empty).
std::string& shift_left(std::string& text, int n);

// Replaces, left to right, every occurrence of search (letters compared
// without case) by replacement. Returns true when at least one was replaced;
// the string is unchanged otherwise. search must not be empty.
bool replace_all(std::string& text, std::string_view search, std::string_view replacement);

// ASCII-only case changes (a to z, A to Z); other bytes are left alone.
std::string to_upper_ascii(std::string_view text);
bool equals_ignore_case(std::string_view a, std::string_view b);
