// The screen session: from screen_control(1) to (2) the console model is
// drawn on the terminal by the renderer, lazily and incrementally, paced by
// the clock, and always before a key wait and at exit; the terminal is
// taken and handed back here.
#include <cstdlib>
#include <string>

#include "console.h"
#include "console_internal.h"
#include "renderer.h"
#include "terminal.h"

namespace console_detail {

namespace {

constexpr uint8_t screen_attribute = 0x1F;

// Bytes that hand the terminal back after the screen: colours reset, cursor
// to row 24 column 1, cursor shown, and a fresh line below the screen for
// the shell prompt. The screen stays visible.
constexpr std::string_view screen_end_bytes = "\x1b[0m\x1b[25;2H\x1b[?25h\r\n";

render_state drawn;
bool bell_pending = false;
bool exit_hook_registered = false;
// Tests: where a simulated screen's drawing goes (null: nowhere).
std::string* drawing_sink = nullptr;

void end_screen_at_exit() {
  if (!screen_active) return;
  draw();
  screen_active = false;
  terminal_restore();
}

}  // namespace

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
  render_changes(drawn, screen.cell, cursor_row, cursor_column, out);
  if (bell_pending) out += '\a';
  bell_pending = false;
  if (out.empty()) return;
  if (simulated_screen)
    drawing_sink->append(out);
  else
    write_terminal(out);
}

void sound_bell() {
  if (screen_active) {
    bell_pending = true;
    draw();
  }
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

}  // namespace console_detail

using namespace console_detail;

void screen_control(int step) {
  settle_deferred();
  if (step == 1) {
    if (debug_mode) return;
    text_attribute = screen_attribute;
    for (auto& row : screen.cell)
      for (auto& cell : row) cell.attribute = screen_attribute;
    if (!screen_active && (simulated_screen || stdout_terminal())) start_screen_session();
    output_done();
  } else if (step == 2) {
    cursor_row = screen_rows - 1;
    cursor_column = 1;
    if (screen_active) end_screen_session();
  }
}

void console_draw_if_due() {
  if (screen_active && (model_changed || deferred_pending() || terminal_redraw_wanted()) &&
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

bool console_screen_active() {
  return screen_active;
}

void console_reset() {
  if (screen_active) end_screen_session();
  forget_deferred();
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

void console_capture_drawing(std::string* sink) {
  drawing_sink = sink;
}
