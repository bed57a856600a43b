#include "options.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "codepage.h"
#include "console.h"

int16_t option_index = 0;
const char* option_argument = nullptr;
int16_t option_errors = 0;
char option_letter = 0;

namespace {

// The next letter to read inside the current element; null at the start of
// an element.
const char* position = nullptr;

// Set when a missing argument moved option_index past the vector's null
// entry, or when the index could count no further: a further call must not
// read beyond the vector. Cleared when a new scan starts.
bool past_end = false;

// The last index option_index can hold: a vector longer than that ends the
// scan there instead of wrapping to a negative index.
constexpr int16_t last_index = std::numeric_limits<int16_t>::max();

// One raw write to fd 2, repeated until every byte is out: the message must
// not mix with buffered standard-error output, so it bypasses stdio.
void write_raw(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(2, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

// The program path, the message text, the letter and CR LF, as four writes.
void report(const char* program, const char* text, char letter) {
  write_raw(program, std::strlen(program));
  write_raw(text, std::strlen(text));
  write_raw(&letter, 1);
  write_raw("\r\n", 2);
}

// Steps to the next element; at the last countable index the scan is over.
void next_element() {
  position = nullptr;
  if (option_index == last_index)
    past_end = true;
  else
    ++option_index;
}

}  // namespace

int16_t scan_option(int /*argc*/, char* const argv[], const char* option_string) {
  option_argument = nullptr;
  if (option_index == 0) {
    position = nullptr;
    past_end = false;
    option_index = 1;
  }
  // A vector without even the program name, or an index the caller set out
  // of range, has nothing to scan.
  if (past_end || argv == nullptr || argv[0] == nullptr || option_index < 0) return -1;

  for (;;) {
    if (past_end) return -1;  // a lone "-" at the last countable index
    const char* element = argv[option_index];
    if (element == nullptr) return -1;
    if (position != nullptr) break;
    if (element[0] != '-') {
      position = nullptr;
      return -1;
    }
    position = element + 1;
    if (*position == '-') {
      next_element();
      return -1;
    }
    if (*position == '\0') {
      next_element();  // a lone "-" is skipped
      continue;
    }
  }

  const char letter = *position++;
  option_letter = letter;
  const char* found = letter == ':' ? nullptr : std::strchr(option_string, letter);
  if (found == nullptr || found[1] != ':') {
    if (*position == '\0') next_element();
    if (found != nullptr) return static_cast<unsigned char>(letter);
    if (option_errors) report(argv[0], ": illegal option ", letter);
    return '?';
  }

  if (*position != '\0') {
    option_argument = position;
  } else if (option_index == last_index) {
    // The argument would stand past the last countable index.
    position = nullptr;
    past_end = true;
    return -1;
  } else {
    ++option_index;
    option_argument = argv[option_index];
  }
  if (option_argument == nullptr) past_end = true;
  next_element();
  if (option_argument != nullptr) return static_cast<unsigned char>(letter);
  if (option_errors) report(argv[0], ": option requires an argument ", letter);
  return -1;
}

bool option_text_to_cp437(const char* argument, char letter, std::string& text) {
  utf8_refusal refusal;
  if (utf8_to_cp437(argument != nullptr ? argument : "", text, refusal)) return true;
  text.clear();
  // The offending text itself is not repeated: it has no code page 437 form
  // to show, and raw bytes could garble the terminal.
  if (refusal.invalid)
    plain_printf("Byte 0x%02X of -%c parameter is not UTF-8 text.\n", refusal.byte, letter);
  else
    plain_printf("Character U+%04X of -%c parameter is not in code page 437.\n",
                 static_cast<unsigned>(refusal.character), letter);
  return false;
}
