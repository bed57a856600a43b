// The state the console's own pieces share, and nothing else includes: the
// model and its output rules (console.cpp), plain standard output
// (console_output.cpp) and the screen session with its drawing
// (console_screen.cpp). There is one console per process and it is
// single-threaded; the signal handlers never touch this state (terminal.cpp
// keeps what they need).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clock.h"
#include "console.h"

namespace console_detail {

constexpr uint8_t fill_character = 0x20;
// Draws on the output path are at least this far apart.
constexpr long draw_interval_ms = 40;
constexpr std::string_view terminal_clear_bytes = "\x1b[0m\x1b[H\x1b[2J";

// The cells, blank in 0x07 from the start.
struct screen_grid {
  console_cell cell[screen_rows][screen_columns];
};
extern screen_grid screen;
extern int cursor_row;
extern int cursor_column;
extern bool debug_mode;

// Screen mode: the model is drawn on the terminal (or, simulated for tests,
// nowhere) and plain output only goes onto the model.
extern bool screen_active;
extern bool simulated_screen;
// Tests: where plain output goes instead of standard output (null: there).
extern std::string* capture_sink;

// The model changed since the last draw.
extern bool model_changed;
extern long last_draw_ms;

// --- the model (console.cpp) ---

void fill_screen(uint8_t attribute);
// Writes the pending page_print_latest text onto the model, as the console
// would have written it when it was asked for. Every reader and writer of
// the model calls this first, so nothing can tell the deferral.
void settle_deferred();
bool deferred_pending();
void forget_deferred();

// --- plain output (console_output.cpp) ---

// Called before a write to the system that may block (the output hook).
void before_blocking_write();
// The terminal's bytes, after the output hook.
void write_terminal(std::string_view bytes);
// Standard output is a terminal (and no test sink takes the output).
bool stdout_terminal();
// Writes plain-mode bytes to standard output (or the test sink), the bell
// left out; nothing while the screen is active.
void emit_plain(const char* bytes, std::size_t length);
// Flushes standard output; a failure ends its writing.
void flush_stdout();

// --- the screen (console_screen.cpp) ---

void draw();
void sound_bell();
void start_screen_session();
void end_screen_session();

// The coarse monotonic clock is read through the vDSO, without a system
// call, so the output path can afford to read it on every call.
inline long now_ms() {
  return static_cast<long>(monotonic_coarse_ns() / 1'000'000);
}

inline bool draw_due() {
  return now_ms() - last_draw_ms >= draw_interval_ms;
}

// Called after every change of the model: draws when the last draw is old
// enough, so a flood of output costs one screen update per interval. What
// is left undrawn is drawn by the next key poll or key wait.
inline void output_done() {
  model_changed = true;
  if (screen_active && draw_due()) draw();
}

}  // namespace console_detail
