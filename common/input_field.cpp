// The masked input field driven by a template, and the plain line input.
//
// A template is read from left to right:
//   blank            a separator, ignored
//   'text' "text"    literal text, shown at once (and copied into the result
//                    while the C switch is on)
//   !letters!        a directive: each letter toggles its switch
//                      C copy literals  E ESC cancels (on)  L lower case
//                      M proper case    P echo blanks       R early Enter (on)
//                      U upper case
//   <chars>          one position accepting any of chars
//   [chars]          one position accepting anything but chars
//   other            one position whose mask character says what it accepts:
//                      # digits        9 digits + - .     % digits, blank
//                      A letters, blank   L, U, M the same, then lower,
//                                         upper or proper case
//                      X letters, digits, blank   P the same, echoed blank
//                      H hex digits    D digits - /       T digits ( ) - blank
//                      Y Y y N n       * 0x20..0x7E       ? anything
//                      F anything but * ? ; , = + < > | / [ ] "
//                      W the same, but * and ? pass
// Backspace walks the template back to the position whose character it
// removes, undoing directives and erasing literals on the way.
//
// Both read their keys through read_key (so ESC reaches its handler) and
// echo through plain standard output; single-threaded like the keyboard.
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "keyboard.h"

namespace {

bool is_letter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}
unsigned char to_upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
unsigned char to_lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

constexpr unsigned char char_esc = 27;
constexpr unsigned char char_enter = 13;
constexpr unsigned char char_backspace = 8;

struct switches {
  bool copy = false;        // C
  bool esc_cancels = true;  // E
  bool lower = false;       // L
  bool proper = false;      // M
  bool password = false;    // P
  bool early_enter = true;  // R
  bool upper = false;       // U
};

// Toggles the switch of a directive letter; false for a letter outside the
// table.
bool toggle(switches& s, char letter) {
  switch (letter) {
    case 'C':
      s.copy = !s.copy;
      return true;
    case 'E':
      s.esc_cancels = !s.esc_cancels;
      return true;
    case 'L':
      s.lower = !s.lower;
      return true;
    case 'M':
      s.proper = !s.proper;
      return true;
    case 'P':
      s.password = !s.password;
      return true;
    case 'R':
      s.early_enter = !s.early_enter;
      return true;
    case 'U':
      s.upper = !s.upper;
      return true;
    default:
      return false;
  }
}

// Proper case: upper case at the start of the result and after a blank or
// one of , - . / _, lower case elsewhere.
unsigned char proper_case(unsigned char c, const std::string& result) {
  if (!is_letter(c)) return c;
  const bool word_start = result.empty() || std::strchr(" ,-./_", result.back()) != nullptr;
  return word_start ? to_upper(c) : to_lower(c);
}

enum class mask_verdict { accepted, rejected, unknown_mask };

// Tests c against a mask character and applies the mask's conversion.
mask_verdict test_mask(char mask, unsigned char& c, const std::string& result) {
  const bool letter_or_blank = is_letter(c) || c == ' ';
  bool ok;
  switch (mask) {
    case '#':
      ok = is_digit(c);
      break;
    case '9':
      ok = is_digit(c) || c == '+' || c == '-' || c == '.';
      break;
    case '%':
      ok = is_digit(c) || c == ' ';
      break;
    case 'A':
      ok = letter_or_blank;
      break;
    case 'L':
      ok = letter_or_blank;
      if (ok) c = to_lower(c);
      break;
    case 'U':
      ok = letter_or_blank;
      if (ok) c = to_upper(c);
      break;
    case 'M':
      ok = letter_or_blank;
      if (ok) c = proper_case(c, result);
      break;
    case 'X':
    case 'P':
      ok = letter_or_blank || is_digit(c);
      break;
    case 'H':
      ok = is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
      break;
    case 'D':
      ok = is_digit(c) || c == '-' || c == '/';
      break;
    case 'T':
      ok = is_digit(c) || c == '(' || c == ')' || c == '-' || c == ' ';
      break;
    case 'Y':
      ok = c == 'Y' || c == 'y' || c == 'N' || c == 'n';
      break;
    case '*':
      ok = c >= 0x20 && c <= 0x7E;
      break;
    case '?':
      ok = true;
      break;
    case 'F':
      ok = c == 0 || std::strchr("*?;,=+<>|/[]\"", c) == nullptr;
      break;
    case 'W':
      ok = c == 0 || std::strchr(";,=+<>|/[]\"", c) == nullptr;
      break;
    default:
      return mask_verdict::unknown_mask;
  }
  return ok ? mask_verdict::accepted : mask_verdict::rejected;
}

void erase_shown_character() {
  put_dos_char(char_backspace);
  put_dos_char(' ');
  put_dos_char(char_backspace);
}

// An element of the template the field has passed, so that backspace can
// walk back over it: [start, end) of the template text.
enum class element_kind { blank, directive, literal, position };
struct passed_element {
  element_kind kind;
  size_t start;
  size_t end;
};

struct field {
  const char* text;  // the template
  size_t at = 0;     // template position
  std::string& result;
  switches on;
  bool complete = false;
  bool input_start_set = false;
  size_t input_start = 0;
  std::vector<passed_element> passed;
};

// Passes blanks, directives and literals up to the next input position or
// the end of the template. False on a template error.
bool advance(field& f) {
  for (;;) {
    const char c = f.text[f.at];
    if (c == '\0') {
      f.complete = true;
      return true;
    }
    const size_t start = f.at;
    if (c == ' ') {
      ++f.at;
      f.passed.push_back({element_kind::blank, start, f.at});
    } else if (c == '!') {
      ++f.at;
      for (; f.text[f.at] != '!'; ++f.at) {
        if (f.text[f.at] == '\0' || !toggle(f.on, f.text[f.at])) return false;
      }
      ++f.at;
      f.passed.push_back({element_kind::directive, start, f.at});
    } else if (c == '\'' || c == '"') {
      ++f.at;
      for (; f.text[f.at] != c; ++f.at) {
        if (f.text[f.at] == '\0') return false;
        put_dos_char(static_cast<unsigned char>(f.text[f.at]));
        if (f.on.copy) f.result += f.text[f.at];
      }
      ++f.at;
      f.passed.push_back({element_kind::literal, start, f.at});
    } else {
      return true;
    }
  }
}

// Backspace: erases the last character shown, removes the last
// result character and walks the template back to the position it came from.
void step_back(field& f) {
  if (f.result.empty() || f.result.size() == f.input_start) return;
  erase_shown_character();
  f.result.pop_back();
  f.complete = false;
  while (!f.passed.empty()) {
    const passed_element e = f.passed.back();
    f.passed.pop_back();
    f.at = e.start;
    if (e.kind == element_kind::position) return;
    if (e.kind == element_kind::directive) {
      for (size_t i = e.start + 1; i + 1 < e.end; ++i) toggle(f.on, f.text[i]);
    } else if (e.kind == element_kind::literal) {
      for (size_t i = e.start + 1; i + 1 < e.end; ++i) {
        erase_shown_character();
        if (f.on.copy && !f.result.empty()) f.result.pop_back();
      }
    }
  }
}

// Tests c against the input position at the template position; on
// acceptance end receives the template position past the element.
mask_verdict test_position(const field& f, unsigned char& c, size_t& end) {
  const char element = f.text[f.at];
  if (element == '<' || element == '[') {
    const char closing = element == '<' ? '>' : ']';
    const char* list_start = f.text + f.at + 1;
    const char* list_end = std::strchr(list_start, closing);
    if (list_end == nullptr) return mask_verdict::unknown_mask;
    const bool listed = c != 0 && std::memchr(list_start, c, list_end - list_start) != nullptr;
    end = static_cast<size_t>(list_end - f.text) + 1;
    return listed == (element == '<') ? mask_verdict::accepted : mask_verdict::rejected;
  }
  end = f.at + 1;
  return test_mask(element, c, f.result);
}

}  // namespace

int input_field(std::string& result, const char* template_text) {
  result.clear();
  if (template_text == nullptr) return 2;
  field f{template_text, 0, result, {}, false, false, 0, {}};
  for (;;) {
    if (!advance(f)) {
      result.clear();
      return 2;
    }
    // Keys are read until one changes the field: ESC and Enter end it (as
    // the switches allow), Backspace steps back, a character the position
    // accepts is echoed and taken; anything else is passed over.
    for (;;) {
      const uint16_t key = read_key();
      auto c = static_cast<unsigned char>(key & 0xFF);
      if (c == 0) break;  // extended keys never enter the field
      if (!f.input_start_set) {
        f.input_start = result.size();
        f.input_start_set = true;
      }
      if (c == char_esc) {
        if (!f.on.esc_cancels) continue;
        result.clear();
        return 1;
      }
      if (c == char_enter) {
        if (f.on.early_enter || f.complete) return 0;
        // Once the keys have run out every read is Enter: waiting on would
        // never end, so the field is given up as by ESC.
        if (keyboard_input_ended()) {
          result.clear();
          return 1;
        }
        continue;
      }
      if (c == char_backspace) {
        step_back(f);
        break;
      }
      if (f.complete) continue;
      if (f.on.proper) c = proper_case(c, result);
      if (f.on.lower) c = to_lower(c);
      if (f.on.upper) c = to_upper(c);
      size_t end = 0;
      const mask_verdict verdict = test_position(f, c, end);
      if (verdict == mask_verdict::unknown_mask) {
        result.clear();
        return 2;
      }
      if (verdict == mask_verdict::rejected) continue;
      const bool blank_echo = f.on.password || f.text[f.at] == 'P';
      put_dos_char(blank_echo ? ' ' : c);
      result += static_cast<char>(c);
      f.passed.push_back({element_kind::position, f.at, end});
      f.at = end;
      break;
    }
  }
}

namespace {

// input_line's output: on the console in text_attribute, or plain output in
// debug mode.
void line_output(std::string_view text) {
  if (console_debug()) {
    plain_write(text);
  } else {
    const std::string copy(text);
    console_printf("%s", copy.c_str());
  }
}

}  // namespace

int input_line(std::string& buffer, std::size_t size, uint16_t flags, const char* prompt,
               char mask) {
  if (flags & 1) buffer.clear();
  // The buffer holds a C text: it ends at its first zero byte.
  const size_t zero = buffer.find('\0');
  if (zero != std::string::npos) buffer.resize(zero);
  if (size == 0 || buffer.size() > size - 1) return -1;
  const size_t longest = size - 1;
  if (prompt != nullptr) {
    line_output(prompt);
    line_output(buffer);
  }
  for (;;) {
    const uint16_t key = read_key();
    const int c = (key & 0xFF) != 0 ? (key & 0xFF) : 256 + (key >> 8);
    if (c == char_backspace) {
      // Without echo nothing was shown, so nothing is erased.
      if (!buffer.empty()) {
        buffer.pop_back();
        if (!(flags & 2)) line_output("\b \b");
      }
    } else if (c == char_enter) {
      line_output("\n");
      return 0;
    } else if (c == char_esc) {
      line_output("\n");
      return 1;
    } else if (c >= 0x20 && c <= 0x7E) {
      if (buffer.size() >= longest) continue;
      auto typed = static_cast<unsigned char>(c);
      if (flags & 8) typed = to_upper(typed);
      buffer += static_cast<char>(typed);
      if (!(flags & 2)) line_output(std::string(1, (flags & 4) ? mask : static_cast<char>(typed)));
    }
  }
}
