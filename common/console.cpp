// The console model and everything that writes to it: console_printf,
// page_print, screen_control, clear_screen and plain standard output; and
// the routing of that output to the terminal (screen mode) or to standard
// output (plain mode).
#include "console.h"

#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "codepage.h"
#include "keyboard.h"
#include "renderer.h"
#include "terminal.h"
#include "text.h"

uint8_t text_attribute = 0x07;

namespace {

constexpr uint8_t fill_character = 0x20;
constexpr uint8_t prompt_attribute = 0x1E;
constexpr uint8_t screen_attribute = 0x1F;
// More line feeds than this since the last pause bring the page prompt.
constexpr int16_t page_lines = 22;
// Draws on the output path are at least this far apart.
constexpr long draw_interval_ms = 40;

// Bytes that hand the terminal back after the screen: colours reset, cursor
// to row 24 column 1, cursor shown, and a fresh line below the screen for
// the shell prompt. The screen stays visible.
constexpr std::string_view screen_end_bytes = "\x1b[0m\x1b[25;2H\x1b[?25h\r\n";
constexpr std::string_view terminal_clear_bytes = "\x1b[0m\x1b[H\x1b[2J";

// The cells, blank in 0x07 from the start.
struct screen_grid {
  console_cell cell[screen_rows][screen_columns];
};
constexpr screen_grid blank_grid() {
  screen_grid grid{};
  for (auto& row : grid.cell)
    for (auto& cell : row) cell = {fill_character, 0x07};
  return grid;
}
screen_grid screen = blank_grid();
auto& cells = screen.cell;

int cursor_row = 0;
int cursor_column = 0;
bool debug_mode = false;

// Screen mode: the model is drawn on the terminal (or, simulated for tests,
// nowhere) and plain output only goes onto the model.
bool screen_active = false;
bool simulated_screen = false;
std::string* capture_sink = nullptr;

render_state drawn;
bool bell_pending = false;
// The model changed since the last draw.
bool model_changed = false;
long last_draw_ms = -draw_interval_ms;
bool exit_hook_registered = false;
// Standard output failed (a closed pipe, a hung-up terminal, a full disk):
// nothing more is written there, and the run goes on.
bool plain_output_lost = false;
// Tests: where a simulated screen's drawing goes (null: nowhere).
std::string* drawing_sink = nullptr;
// Called before a write that may block (console_set_output_hook).
void (*output_hook)() = nullptr;

void before_blocking_write() {
  if (output_hook != nullptr) output_hook();
}

// The terminal's bytes, after the output hook.
void write_terminal(std::string_view bytes) {
  before_blocking_write();
  terminal_write(bytes);
}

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

// --- the model -------------------------------------------------------------

void fill_screen(uint8_t attribute) {
  for (auto& row : cells)
    for (auto& cell : row) cell = {fill_character, attribute};
}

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

// --- where output goes -----------------------------------------------------

bool stdout_terminal() {
  static const bool terminal = stdout_is_terminal();
  return capture_sink == nullptr && terminal;
}

// Plain mode on a real terminal outside debug mode: clearing still reaches
// the user there (the converter clears the terminal it runs in).
bool plain_on_terminal() {
  return !screen_active && !debug_mode && stdout_terminal();
}

// The coarse monotonic clock is read through the vDSO, without a system
// call, so the output path can afford to read it on every call.
long now_ms() {
  return static_cast<long>(monotonic_coarse_ns() / 1'000'000);
}

void settle_deferred();

void draw() {
  settle_deferred();
  // While the terminal is handed back after a suspend it is the shell's:
  // the model waits, and is drawn whole when the terminal is taken again
  // (also here, once the process is found in the foreground again).
  if (!simulated_screen && !terminal_take_back_in_foreground(false)) return;
  last_draw_ms = now_ms();
  model_changed = false;
  if (simulated_screen && drawing_sink == nullptr) {
    bell_pending = false;
    return;
  }
  std::string out;
  if (!simulated_screen && terminal_take_redraw()) {
    // Taken again after a suspend or resized: what the terminal shows is
    // not known, so everything is drawn afresh.
    out = terminal_clear_bytes;
    render_forget(drawn);
  }
  render_changes(drawn, cells, cursor_row, cursor_column, out);
  if (bell_pending) out += '\a';
  bell_pending = false;
  if (out.empty()) return;
  if (simulated_screen)
    drawing_sink->append(out);
  else
    write_terminal(out);
}

bool draw_due() {
  return now_ms() - last_draw_ms >= draw_interval_ms;
}

// Called after every change of the model: draws when the last draw is old
// enough, so a flood of output costs one screen update per interval. What
// is left undrawn is drawn by the next key poll or key wait.
void output_done() {
  model_changed = true;
  if (screen_active && draw_due()) draw();
}

// Flushes standard output; a failure ends its writing as write_stdout's.
// Bytes in standard output's buffer, and its size (0 before its first
// use): glibc's FILE, read as __fpending and __fbufsize read it, without a
// call per write.
size_t stdout_pending() {
  return static_cast<size_t>(stdout->_IO_write_ptr - stdout->_IO_write_base);
}
size_t stdout_buffer_size() {
  return static_cast<size_t>(stdout->_IO_buf_end - stdout->_IO_buf_base);
}

void flush_stdout() {
  if (plain_output_lost) return;
  if (stdout_pending() > 0) before_blocking_write();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) plain_output_lost = true;
}

// Writes bytes to standard output until it fails once; from then on
// nothing is written there (a closed console never stops the run). terminal:
// standard output is a terminal, where every write goes through at once.
[[gnu::always_inline]] inline void write_stdout(const char* bytes, size_t length, bool terminal) {
  if (plain_output_lost) return;
  // The bytes reach the system now when they do not fit in the buffer's
  // room, or at once on a terminal (line-buffered): the write may block.
  // Otherwise they wait in the buffer, and this costs two subtractions.
  if (output_hook != nullptr && (terminal || stdout_buffer_size() - stdout_pending() <= length))
    before_blocking_write();
  if (std::fwrite(bytes, 1, length, stdout) != length || std::ferror(stdout))
    plain_output_lost = true;
}

// Writes plain-mode bytes to standard output (or the test sink) without the
// bell, which only sounds on the screen. On a terminal the code page 437
// bytes are shown as their characters and control bytes as their glyphs,
// as the screen shows them, so no name can send the terminal a sequence;
// to a file or pipe the bytes go unchanged.
void emit_plain(const char* bytes, size_t length) {
  if (screen_active) return;
  const bool terminal = stdout_terminal();
  const char* end = bytes + length;
  while (bytes < end) {
    const char* stop = static_cast<const char*>(std::memchr(bytes, '\a', end - bytes));
    const char* run_end = stop ? stop : end;
    if (run_end > bytes) {
      const std::string_view run(bytes, static_cast<size_t>(run_end - bytes));
      if (capture_sink) {
        capture_sink->append(run);
      } else if (terminal) {
        const std::string shown = cp437_to_terminal_text(run);
        write_stdout(shown.data(), shown.size(), true);
      } else {
        write_stdout(run.data(), run.size(), false);
      }
    }
    bytes = stop ? stop + 1 : end;
  }
  // On a terminal the text shows at once (a progress line has no line end).
  if (terminal) flush_stdout();
}

void sound_bell() {
  if (screen_active) {
    bell_pending = true;
    draw();
  }
}

void end_screen_at_exit() {
  if (!screen_active) return;
  draw();
  screen_active = false;
  terminal_restore();
}

// Final draw and the bytes that hand the terminal back. The input mode stays
// as the keyboard wants it until the program ends.
void end_screen_session() {
  draw();
  screen_active = false;
  if (simulated_screen) return;
  terminal_set_restore_sequence("");
  // Handed back, the terminal got these bytes at the suspend.
  if (!terminal_handed_back()) write_terminal(screen_end_bytes);
}

void start_screen_session() {
  screen_active = true;
  bell_pending = false;
  if (!simulated_screen) {
    terminal_install_signal_handlers();
    terminal_raw_input();
    // Registered after the terminal's own exit hook, so it runs first.
    terminal_set_restore_sequence(screen_end_bytes);
    if (!exit_hook_registered) {
      exit_hook_registered = true;
      std::atexit(end_screen_at_exit);
    }
    write_terminal(terminal_clear_bytes);
    terminal_take_redraw();  // the screen is drawn whole just below
  }
  render_forget(drawn);
  draw();
}

// --- console_printf --------------------------------------------------------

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

// Writes the pending deferred text onto the model, in its own attribute, as
// the console would have written it when it was asked for. Every reader and
// writer of the model calls this first, so nothing can tell the deferral.
void settle_deferred() {
  if (!deferred.pending) return;
  deferred.pending = false;
  const uint8_t current = text_attribute;
  text_attribute = deferred.attribute;
  printf_run(deferred.text.data(), deferred.text.size());
  text_attribute = current;
  model_changed = true;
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

int page_print(std::string_view text, int colour, int16_t* paging_line_count,
               int16_t* paging_enabled) {
  settle_deferred();
  text_attribute = colour_attribute(colour);
  if (debug_mode) {
    plain_write(text);
    return 0;
  }
  // The text is output as "%s" would output it: up to a terminator.
  size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  printf_run(text.data(), text.size());
  output_done();

  int16_t line_feeds = 0;
  for (char c : text)
    if (c == '\n') ++line_feeds;
  if (line_feeds == 0) return 0;
  *paging_line_count = static_cast<int16_t>(*paging_line_count + line_feeds);
  if (*paging_line_count <= page_lines || *paging_enabled == 0) return 0;
  if (!screen_active) {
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
  const latest_shape shape = shape_of(text, 0);
  text = text.substr(0, shape.length);
  // Line feeds page and a bell sounds at once: such texts are written now,
  // as is everything in plain and debug mode.
  if (!screen_active || debug_mode || shape.immediate)
    return page_print(text, colour, paging_line_count, paging_enabled);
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
  return 0;
}

void screen_control(int step) {
  settle_deferred();
  if (step == 1) {
    if (debug_mode) return;
    text_attribute = screen_attribute;
    for (auto& row : cells)
      for (auto& cell : row) cell.attribute = screen_attribute;
    if (!screen_active && (simulated_screen || stdout_terminal())) start_screen_session();
    output_done();
  } else if (step == 2) {
    cursor_row = screen_rows - 1;
    cursor_column = 1;
    if (screen_active) end_screen_session();
  }
}

void clear_screen() {
  settle_deferred();
  fill_screen(cells[cursor_row][cursor_column].attribute);
  cursor_row = 0;
  cursor_column = 0;
  if (plain_on_terminal()) write_terminal(terminal_clear_bytes);
  output_done();
}

void plain_write(std::string_view text) {
  settle_deferred();
  output_run(text.data(), text.size(), output_rules::plain);
  output_done();
}

int plain_printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  format_buffer text;
  const bool formatted = text.vformat(format, arguments);
  va_end(arguments);
  if (!formatted) return -1;
  plain_write(text.view());
  return static_cast<int>(text.view().size());
}

void plain_error_write(std::string_view text) {
  console_flush();
  static const bool terminal = stderr_is_terminal();
  const std::string shown = terminal ? cp437_to_terminal_text(text) : std::string(text);
  before_blocking_write();
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

void put_dos_char(int c) {
  char byte = static_cast<char>(c);
  plain_write(std::string_view(&byte, 1));
}

void console_draw_if_due() {
  if (screen_active && (model_changed || deferred.pending || terminal_redraw_wanted()) &&
      draw_due())
    draw();
}

bool console_redraw_wanted() {
  return screen_active && !simulated_screen && terminal_redraw_wanted() && !terminal_handed_back();
}

void console_flush() {
  settle_deferred();
  if (screen_active)
    draw();
  else if (!capture_sink)
    flush_stdout();
}

bool console_on_screen() {
  return screen_active && !simulated_screen;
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

void console_reset() {
  if (screen_active) end_screen_session();
  deferred.pending = false;
  simulated_screen = false;
  fill_screen(0x07);
  cursor_row = 0;
  cursor_column = 0;
  text_attribute = 0x07;
  debug_mode = false;
  bell_pending = false;
  model_changed = false;
  last_draw_ms = -draw_interval_ms;
  drawing_sink = nullptr;
}

void console_capture(std::string* sink) {
  capture_sink = sink;
}

void console_simulate_screen(bool on) {
  simulated_screen = on;
}

void console_capture_drawing(std::string* sink) {
  drawing_sink = sink;
}

void console_set_output_hook(void (*hook)()) {
  output_hook = hook;
}
