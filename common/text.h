// Small text utilities used on option values and data-file lines, and the
// one printf-style formatter every program, file writer and the console
// format their texts with.
//
// Whitespace is blank and the control characters 0x09 to 0x0D; bytes 0x80 to
// 0xFF are never whitespace, letters or digits. Nothing here keeps state:
// every function may be called from anywhere (none from a signal handler).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// Formats like sprintf into a std::string of any length. An encoding error
// (a format the C library refuses) gives an empty text.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A printf-style text formatted where it is used. A short text (under 512
// bytes: almost every line the programs write) is formatted into the
// buffer's own storage, without allocating; a longer one into a string it
// owns. The view stays valid until the next vformat or the buffer's end.
// Not copyable: the view points into it.
class format_buffer {
 public:
  format_buffer() = default;
  format_buffer(const format_buffer&) = delete;
  format_buffer& operator=(const format_buffer&) = delete;

  // Formats the arguments as vsnprintf does (arguments is used, not ended).
  // False on an encoding error; the view is empty then.
  bool vformat(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
  std::string_view view() const { return {large_.empty() ? small_ : large_.data(), length_}; }

 private:
  char small_[512];
  std::string large_;
  std::size_t length_ = 0;
};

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
