/*
 * Classifies, trims, shifts, searches and formats byte strings by ASCII rules alone, so no locale
 * changes a result and bytes above 127 are never treated as letters or blanks. The trimming and
 * shifting functions edit the caller's string and return a reference to it, which lets trim chain
 * them. Case-blind comparison and replacement share matches_at, while format_text relies on
 * format_buffer for results of any length.
 */
#include "text.h"

#include <algorithm>
#include <cstdio>

bool is_whitespace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// An empty text counts as blank, since no character contradicts it.
int is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_whitespace) ? 1 : 0;
}

std::string& trim_left(std::string& text) {
  auto first = std::find_if_not(text.begin(), text.end(), is_whitespace);
  text.erase(text.begin(), first);
  return text;
}

std::string& trim_right(std::string& text) {
  auto last = std::find_if_not(text.rbegin(), text.rend(), is_whitespace);
  // base() is the position just after the last character kept; in an all-whitespace text it is
  // begin(), so everything goes.
  text.erase(last.base(), text.end());
  return text;
}

std::string& trim(std::string& text) {
  return trim_left(trim_right(text));
}

std::string& shift_left(std::string& text, int n) {
  if (n <= 0 || text.empty()) return text;
  // n single shifts leave the length alone: the first n characters go and as
  // many blanks come in at the end (all blanks once n reaches the length).
  size_t count = std::min(static_cast<size_t>(n), text.size());
  text.erase(0, count);
  text.append(count, ' ');
  return text;
}

namespace {

char lower_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool matches_at(std::string_view text, size_t at, std::string_view search) {
  // Needs at <= text.size(), or the unsigned subtraction wraps.
  if (text.size() - at < search.size()) return false;
  for (size_t i = 0; i < search.size(); ++i)
    if (lower_ascii(text[at + i]) != lower_ascii(search[i])) return false;
  return true;
}

}  // namespace

bool replace_all(std::string& text, std::string_view search, std::string_view replacement) {
  // An empty search would match everywhere without advancing at, and the loop would never end.
  if (search.empty()) return false;
  std::string result;
  bool replaced = false;
  size_t at = 0;
  // The search resumes after the inserted text, so a replacement that
  // contains the search text is never replaced again.
  while (at < text.size()) {
    // Matches don't overlap: "aa" replaced by "b" in "aaa" gives "ba".
    if (matches_at(text, at, search)) {
      result.append(replacement);
      at += search.size();
      replaced = true;
    } else {
      result.push_back(text[at++]);
    }
  }
  if (replaced) text = std::move(result);
  return replaced;
}

std::string to_upper_ascii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = upper_ascii(c);
  return upper;
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && matches_at(a, 0, b);
}

bool format_buffer::vformat(const char* format, va_list arguments) {
  large_.clear();
  length_ = 0;
  va_list copy;
  // Formatting consumes an argument list, so each pass works on its own copy.
  va_copy(copy, arguments);
  const int length = std::vsnprintf(small_, sizeof small_, format, copy);
  va_end(copy);
  if (length < 0) return false;
  length_ = static_cast<std::size_t>(length);
  // The returned length excludes the terminating null, so a length equal to the buffer size was
  // already cut short.
  if (length_ >= sizeof small_) {
    large_.resize(length_ + 1);
    va_copy(copy, arguments);
    std::vsnprintf(large_.data(), large_.size(), format, copy);
    va_end(copy);
    large_.resize(length_);
  }
  return true;
}

std::string format_text(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  format_buffer text;
  const bool formatted = text.vformat(format, arguments);
  va_end(arguments);
  return formatted ? std::string(text.view()) : std::string();
}
