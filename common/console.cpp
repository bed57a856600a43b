// The console model and everything that writes onto it: the output rules
// of console_printf and plain standard output, the deferred progress text,
// the cursor and clearing. Where the output goes from there is
// console_output.cpp (plain mode) and console_screen.cpp (screen mode).
#include "console.h"

#include <cstdarg>
#include <cstring>

#include "console_internal.h"

uint8_t text_attribute = 0x07;

namespace console_detail {

namespace {

constexpr screen_grid blank_grid() {
  screen_grid grid{};
  for (auto& row : grid.cell)
    for (auto& cell : row) cell = {fill_character, 0x07};
  return grid;
}

}  // namespace

screen_grid screen = blank_grid();
int cursor_row = 0;
int cursor_column = 0;
bool debug_mode = false;
bool screen_active = false;
bool simulated_screen = false;
std::string* capture_sink = nullptr;
bool model_changed = false;
long last_draw_ms = -draw_interval_ms;

}  // namespace console_detail

using namespace console_detail;

namespace {

auto& cells = screen.cell;

// The latest deferred text (page_print_latest) not yet on the model, with
// the attribute it is written in. Its capacity stays, so a text rewritten
// per item costs a copy of a few dozen bytes.
struct deferred_text {
  bool pending = false;
  std::string text;
  uint8_t attribute = 0x07;
  // Written from the cursor where it waits: whether it stays on its row,
  // and the highest column it writes.
  bool on_row = false;
  int highest = -1;
};
deferred_text deferred;

// One row down; past row 24 the screen scrolls up and the new bottom row is
// blank in text_attribute.
void line_down() {
  if (++cursor_row < screen_rows) return;
  cursor_row = screen_rows - 1;
  std::memmove(&cells[0][0], &cells[1][0], sizeof(cells[0]) * (screen_rows - 1));
  for (auto& cell : cells[screen_rows - 1]) cell = {fill_character, text_attribute};
}

// One column right; past column 79 to column 0 of the next row.
void advance() {
  if (++cursor_column < screen_columns) return;
  cursor_column = 0;
  line_down();
}

// The two ways characters reach the cells. console_printf writes them in
// text_attribute and also acts on vertical tab and form feed; plain standard
// output, like the PC's character output, keeps the attributes of the cells
// it covers and shows those two bytes as characters.
enum class output_rules { console, plain };

// Outputs characters onto the model by the given rules and, in plain mode,
// to standard output.
void output_run(const char* text, size_t length, output_rules rules) {
  const bool keep_attributes = rules == output_rules::plain;
  auto put = [keep_attributes](uint8_t character) {
    console_cell& cell = cells[cursor_row][cursor_column];
    cell.character = character;
    if (!keep_attributes) cell.attribute = text_attribute;
    advance();
  };
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    switch (c) {
      case '\n':
        cursor_column = 0;
        line_down();
        break;
      case '\r':
        cursor_column = 0;
        break;
      case '\b':
        if (cursor_column > 0) --cursor_column;
        break;
      case '\t':
        do put(fill_character);
        while (cursor_column % 8 != 0);
        break;
      case '\a':
        sound_bell();
        break;
      case '\v':
        if (keep_attributes)
          put(c);
        else
          line_down();
        break;
      case '\f':
        if (keep_attributes) {
          put(c);
        } else {
          fill_screen(text_attribute);
          cursor_row = 0;
          cursor_column = 0;
        }
        break;
      default:
        put(c);
    }
  }
  emit_plain(text, length);
}

void printf_run(const char* text, size_t length) {
  output_run(text, length, output_rules::console);
}

// What page_print_latest needs to know of a text, found in one pass: where
// a NUL ends it, whether it holds a line feed or a bell (then it is written
// at once), and whether, written from start_column by the console rules, it
// stays on its row (only characters, carriage return and backspace, no
// wrap), with the highest column it writes (-1 when none).
struct latest_shape {
  size_t length = 0;
  bool immediate = false;
  bool on_row = true;
  int highest = -1;
};

latest_shape shape_of(std::string_view text, int start_column) {
  latest_shape shape;
  shape.length = text.size();
  int column = start_column;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c >= 0x20) {
      if (shape.on_row) {
        if (column > shape.highest) shape.highest = column;
        if (++column >= screen_columns) shape.on_row = false;
      }
    } else if (c == 0) {
      shape.length = i;
      break;
    } else if (c == '\n' || c == '\a') {
      shape.immediate = true;
      shape.on_row = false;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else {
      shape.on_row = false;
    }
  }
  return shape;
}

// Whether writing next (of that shape) right after the pending deferred
// text leaves the model exactly as next alone would: next starts at column 0
// of the same row and, since from column 0 the columns it writes are
// contiguous, covers every cell the pending text writes; neither moves to
// another row.
bool replaces_deferred(std::string_view next, const latest_shape& shape) {
  return !next.empty() && next.front() == '\r' && shape.on_row && deferred.on_row &&
         shape.highest >= deferred.highest;
}

}  // namespace

namespace console_detail {

void fill_screen(uint8_t attribute) {
  for (auto& row : cells)
    for (auto& cell : row) cell = {fill_character, attribute};
}

void settle_deferred() {
  if (!deferred.pending) return;
  deferred.pending = false;
  const uint8_t current = text_attribute;
  text_attribute = deferred.attribute;
  printf_run(deferred.text.data(), deferred.text.size());
  text_attribute = current;
  model_changed = true;
}

bool deferred_pending() {
  return deferred.pending;
}

void forget_deferred() {
  deferred.pending = false;
}

}  // namespace console_detail

uint8_t colour_attribute(int colour) {
  return colour >= 0 && colour <= 31 ? static_cast<uint8_t>(16 + colour) : 0x2E;
}

void console_set_debug(bool debug_flag) {
  settle_deferred();
  debug_mode = debug_flag;
}

bool console_debug() {
  return debug_mode;
}

int16_t console_printf(const char* format, ...) {
  settle_deferred();
  va_list arguments;
  va_start(arguments, format);
  int16_t count = 0;
  const char* p = format;
  while (*p) {
    // A run of ordinary characters goes onto the screen in one pass.
    const char* run = p;
    while (*p && *p != '%') ++p;
    if (p > run) {
      printf_run(run, static_cast<size_t>(p - run));
      count = static_cast<int16_t>(count + (p - run));
    }
    if (!*p) break;
    ++p;  // the '%'
    if (*p == 's') {
      const char* text = va_arg(arguments, const char*);
      size_t length = text ? std::strlen(text) : 0;
      printf_run(text, length);
      count = static_cast<int16_t>(count + length);
      ++p;
    } else if (*p == 'c') {
      char c = static_cast<char>(va_arg(arguments, int));
      printf_run(&c, 1);
      count = static_cast<int16_t>(count + 1);
      ++p;
    } else if (p[0] == 'a' && p[1] == '*') {
      text_attribute = static_cast<uint8_t>(va_arg(arguments, int));
      p += 2;
    } else if (*p == '%') {
      printf_run(p, 1);
      count = static_cast<int16_t>(count + 1);
      ++p;
    } else {
      // Not a directive of this console: the '%' is an ordinary character
      // and no argument is taken.
      printf_run(p - 1, 1);
      count = static_cast<int16_t>(count + 1);
    }
  }
  va_end(arguments);
  output_done();
  return count;
}

void console_write(std::string_view text, int colour) {
  text = text.substr(0, text.find('\0'));
  settle_deferred();
  text_attribute = colour_attribute(colour);
  printf_run(text.data(), text.size());
  output_done();
}

bool console_defer_latest(std::string_view text, int colour) {
  const latest_shape shape = shape_of(text, 0);
  text = text.substr(0, shape.length);
  // Line feeds page and a bell sounds at once: such texts are written now,
  // as is everything in plain and debug mode.
  if (!screen_active || debug_mode || shape.immediate) return false;
  text_attribute = colour_attribute(colour);
  if (deferred.pending && !replaces_deferred(text, shape)) settle_deferred();
  deferred.text.assign(text);
  deferred.attribute = text_attribute;
  deferred.pending = true;
  // A text that starts with a carriage return writes the same cells from
  // any column; any other is measured from the cursor where it waits.
  const latest_shape waiting =
      !text.empty() && text.front() == '\r' ? shape : shape_of(text, cursor_column);
  deferred.on_row = waiting.on_row;
  deferred.highest = waiting.highest;
  if (draw_due()) draw();
  return true;
}

void clear_screen() {
  settle_deferred();
  fill_screen(cells[cursor_row][cursor_column].attribute);
  cursor_row = 0;
  cursor_column = 0;
  // Plain mode on a real terminal outside debug mode: clearing still
  // reaches the user there (the converter clears the terminal it runs in).
  if (!screen_active && !debug_mode && stdout_terminal()) write_terminal(terminal_clear_bytes);
  output_done();
}

void plain_write(std::string_view text) {
  settle_deferred();
  output_run(text.data(), text.size(), output_rules::plain);
  output_done();
}

void put_dos_char(int c) {
  char byte = static_cast<char>(c);
  plain_write(std::string_view(&byte, 1));
}

console_cell console_cell_at(int row, int column) {
  settle_deferred();
  if (row < 0 || row >= screen_rows || column < 0 || column >= screen_columns)
    return {fill_character, 0};
  return cells[row][column];
}

int console_cursor_row() {
  settle_deferred();
  return cursor_row;
}

int console_cursor_column() {
  settle_deferred();
  return cursor_column;
}

void console_set_cursor(int row, int column) {
  settle_deferred();
  cursor_row = row < 0 ? 0 : row >= screen_rows ? screen_rows - 1 : row;
  cursor_column = column < 0 ? 0 : column >= screen_columns ? screen_columns - 1 : column;
  output_done();
}

void console_capture(std::string* sink) {
  capture_sink = sink;
}

void console_simulate_screen(bool on) {
  simulated_screen = on;
}
