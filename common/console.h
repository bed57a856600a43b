// The console: an 80 x 25 PC text screen held as a model of cells, the
// formatted output onto it, and the plain standard output of the programs.
// The pager (page_print, pager.h) is built on it and on the keyboard; the
// console itself never reads a key.
//
// The model is exact: every rule (wrapping, scrolling, control characters,
// paging) works on it and is tested on it. How it reaches the user depends
// on the output mode:
//   - screen mode (standard output is a terminal, debug off, between
//     screen_control(1) and screen_control(2)): a renderer draws the model
//     lazily and incrementally, sending only changed cells, at most every few
//     tens of milliseconds and always before a key wait and at exit;
//   - plain mode (everything else, debug mode always): the bytes the programs
//     show are written to standard output as they are, without colours,
//     clearing, bell, page prompt or pause; on a terminal code page 437 bytes
//     are shown as their characters and control bytes as their glyphs, so no
//     name can send the terminal an escape sequence. Once standard output
//     fails (a closed pipe) nothing more is written there.
// The terminal is restored on every way out, signals included; a suspend
// hands it back and the screen is drawn whole when the program goes on.
//
// One console per process, used from one thread; nothing here may be called
// from a signal handler (terminal.h holds what the handlers do). Output to
// standard output that fails is dropped from then on, never reported: a
// closed console never stops a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;

// Attribute given to every character console_printf writes and to rows that
// scrolling or clearing creates. Starts at 0x07.
extern uint8_t text_attribute;

// The attribute of a page_print colour number: 16 + colour for 0..31,
// 0x2E otherwise.
uint8_t colour_attribute(int colour);

// Debug mode: page_print and all console output become plain output, and
// screen_control leaves the screen alone. Programs set it from their -d.
void console_set_debug(bool debug_flag);
bool console_debug();

// Formatted output at the cursor in text_attribute. Directives: "%s" (const
// char*; null outputs nothing), "%c" (int), "%a*" (int: its low byte becomes
// text_attribute; outputs nothing), "%%" (one '%'). Every other character,
// including a '%' that starts no directive, is output as it is, with the
// control character rules; no argument is taken for it. Returns the number
// of characters output.
int16_t console_printf(const char* format, ...);

// The pager's writes (pager.h builds page_print on them). console_write
// puts text onto the model at the cursor in the attribute of a colour
// number by console_printf's rules, and in plain mode to standard output;
// text_attribute keeps that attribute. console_defer_latest keeps text as
// the pending text page_print_latest describes and returns true, or returns
// false and does nothing when the text must be written at once (plain or
// debug mode, a line feed or a bell in it). Both stop at a NUL.
void console_write(std::string_view text, int colour);
bool console_defer_latest(std::string_view text, int colour);

// Step 1 starts the screen (all cells white on blue, text_attribute 0x1F;
// nothing in debug mode), step 2 ends it (real cursor to row 24, column 1;
// the terminal is handed back). Other values do nothing.
void screen_control(int step);

// Blanks the screen in the attribute under the cursor; cursor to 0,0.
void clear_screen();

// Plain standard output (the programs' printf lines, the input fields'
// echo). On the screen it goes onto the model at the real cursor and keeps
// the attributes of the cells it covers; otherwise the bytes go to standard
// output, shown as their characters and glyphs on a terminal and unchanged
// to a file or pipe.
void plain_write(std::string_view text);
int plain_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a plain line to standard error (the collector's debug line of each
// directory), after everything pending on standard output, so a log of
// both streams keeps the order. On a terminal the code page 437 bytes are
// shown as their characters and control bytes as their glyphs, as plain
// output is; to a file or pipe the bytes go unchanged.
void plain_error_write(std::string_view text);

// Writes one character through plain standard output (7 sounds the bell on
// the screen and writes nothing in plain mode).
void put_dos_char(int c);

// Draws every pending change now. Called before key waits and at exit.
void console_flush();

// Draws the pending changes when the last draw is at least the drawing
// interval (40 ms) old. Cheap enough for every keyboard poll: nothing when
// nothing changed, otherwise one read of the coarse clock, which needs no
// system call. key_waiting calls it, so a program that polls the keyboard
// while it prints nothing (a long server call, a silent stretch of a walk)
// never shows a screen more than a few tens of milliseconds stale.
void console_draw_if_due();

// True when the screen must be drawn whole again now (the terminal was taken
// again after a suspend, or its window changed): the keyboard draws it at
// once when it wakes for this while it waits for a key.
bool console_redraw_wanted();

// Called before the console writes to the system where the write may
// block (standard output's buffer is full or flushed, a draw on the
// terminal, standard error): a reader of a pipe that does not read can
// keep the program waiting there. The client lets go of its read view in
// it, as before a key wait (session.cpp). Null: nothing is called.
void console_set_output_hook(void (*hook)());

// True while the renderer owns the terminal (screen mode active).
bool console_on_screen();
// True between screen_control(1) and (2) in screen mode, simulated for tests
// or not: only then is there a screen to ask at a full page.
bool console_screen_active();

// The model, for tests and for the renderer.
struct console_cell {
  uint8_t character;
  uint8_t attribute;
};
console_cell console_cell_at(int row, int column);
int console_cursor_row();
int console_cursor_column();
void console_set_cursor(int row, int column);

// Tests: blank model (0x20 in 0x07), cursor 0,0, text_attribute 0x07, debug
// off, screen inactive; and, when sink is not null, plain output appended to
// *sink instead of being written to standard output.
void console_reset();
void console_capture(std::string* sink);

// Tests: screen_control(1) starts screen mode although standard output is
// not a terminal, so page prompts appear and plain output stays on the
// model; nothing is drawn anywhere. console_reset turns it off.
void console_simulate_screen(bool on);

// Tests: a simulated screen's drawing (the bytes the renderer would send to
// the terminal) is appended to *sink; null draws nowhere again; console_reset
// puts it back. The drawing is paced by clock.h's clock (set_test_clock).
void console_capture_drawing(std::string* sink);
