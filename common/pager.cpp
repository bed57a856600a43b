// The pager: page_print and page_print_latest on the console, and the page
// prompt, whose answer is read from the keyboard.
#include "pager.h"

#include "console.h"
#include "keyboard.h"

namespace {

constexpr uint8_t prompt_attribute = 0x1E;
// More line feeds than this since the last pause bring the page prompt.
constexpr int16_t page_lines = 22;

std::string_view up_to_terminator(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace

int page_print(std::string_view text, int colour, int16_t* paging_line_count,
               int16_t* paging_enabled) {
  if (console_debug()) {
    text_attribute = colour_attribute(colour);
    plain_write(text);
    return 0;
  }
  // The text is output as "%s" would output it: up to a terminator.
  text = up_to_terminator(text);
  console_write(text, colour);

  int16_t line_feeds = 0;
  for (char c : text)
    if (c == '\n') ++line_feeds;
  if (line_feeds == 0) return 0;
  *paging_line_count = static_cast<int16_t>(*paging_line_count + line_feeds);
  if (*paging_line_count <= page_lines || *paging_enabled == 0) return 0;
  if (!console_screen_active()) {
    // Without a screen there is nobody to ask: the page passes unpaused.
    *paging_line_count = 0;
    return 0;
  }

  text_attribute = prompt_attribute;
  console_printf("%a*\nPress any key to continue ", prompt_attribute);
  console_printf("%a*(C for Continuous, ESC to end) ... ", prompt_attribute);
  console_flush();
  uint16_t key = read_raw_key();
  uint8_t character = static_cast<uint8_t>(key & 0xFF);
  if (character == 'C' || character == 'c') *paging_enabled = 0;
  console_printf("%a*\r                          ", prompt_attribute);
  console_printf("%a*                                   \n", prompt_attribute);
  if (character == 0x1B) return 1;
  *paging_line_count = 0;
  return 0;
}

int page_print_latest(std::string_view text, int colour, int16_t* paging_line_count,
                      int16_t* paging_enabled) {
  text = up_to_terminator(text);
  if (console_defer_latest(text, colour)) return 0;
  return page_print(text, colour, paging_line_count, paging_enabled);
}
