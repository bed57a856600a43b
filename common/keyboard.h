// The keyboard: PC key words, the key-handler list, the waits built on them
// and the input fields.
//
// A key word has the scan code in its high byte and the character in its low
// byte (0 for arrows and function keys). From a terminal the keys are read in
// raw mode and decoded into key words. When standard input is not a terminal
// (scripted keys) each byte is one key: 27 ESC, 13 or 10 Enter, 8 Backspace,
// a 0 byte takes the next byte as the scan code of an extended key, any other
// byte is that character. Scripted keys are never thrown away as typed-ahead,
// and at the end of input key_waiting answers 1 and every read gives Enter
// (ESC to a wait_decision_key), so a run without a keyboard never hangs.
// Where the keys come from is key_source.h; this piece adds the handlers and
// the waits, which draw the screen (console.h) before they block.
//
// Ctrl-C, SIGTERM and SIGHUP ask for the same abort as ESC: once a program
// has called keyboard_take_abort_signals, such a signal makes the next key
// read deliver ESC (and abort_requested answer true until it is taken).
//
// Single-threaded: one keyboard per process, never used from a signal
// handler (the handlers only set the abort request). The handler list owns
// its entries; a handler may remove its own entry while it runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr uint16_t key_esc = 0x011B;
constexpr uint16_t key_enter = 0x1C0D;
constexpr uint16_t key_backspace = 0x0E08;

// The next key word, waiting for one. When a handler is registered for the
// key word, it runs (cursor saved and restored around it); its replacement is
// returned, or, when the replacement is 0, the key is swallowed and the next
// one read.
uint16_t read_key();

// 1 when a key can be read without waiting, else 0. Draws the screen first
// when a draw is due (console_draw_if_due). Cheap enough for every item of a
// walk: a terminal is looked at (one system call) only a few times per
// millisecond, the other calls answer from the keys already read, so a typed
// key is seen within a few milliseconds; an abort request, scripted and
// piped keys are seen at the very next call.
int key_waiting();

// The next key word straight from the keyboard, without handlers (the page
// prompt reads this way).
uint16_t read_raw_key();

// True once the keys have run out (end of scripted or piped input, or a
// terminal that has gone away): every read gives Enter from then on.
bool keyboard_input_ended();

// Registers (handler not null) or removes (handler null) the entry for a key
// word. Returns 0 done, 1 no memory for a new entry, 2 removal of a key that
// has no entry. An existing entry keeps its replacement and gets the handler.
using key_handler = void (*)();
int set_key_handler(uint16_t key, key_handler handler, uint16_t replacement);

// Discards typed-ahead keys (never scripted ones), then waits up to `ticks`
// clock ticks for a key read through read_key. Returns its character byte, or
// -1 on time-out.
int wait_key(int16_t ticks);

// The collector's per-item poll: when a key is pending it is read through
// read_key (so ESC reaches its handler) and its character byte returned;
// otherwise -1 at once. Never sleeps, never discards. Like key_waiting it
// draws the screen when a draw is due.
int poll_key();

// A pause ("press a key to continue"): discards typed-ahead keys (never
// scripted ones), then reads one key through read_key and returns its
// character byte. When the keys come from a terminal but standard output
// goes to a file or pipe, nobody sees the pause: it returns Enter's byte
// (13) at once, after a pending abort has reached its handler. Scripted keys
// are delivered to it as to every key wait.
int wait_any_key();

// A wait that decides whether to go on with a risky step (any key goes on,
// ESC aborts through its handler). Discards typed-ahead keys, then reads one
// key through read_key and returns its character byte, except that once the
// keys have run out (end of scripted or piped input, a terminal gone) it
// gets ESC, so a run without a keyboard never takes the risky step on its
// own. The caller shows the prompt as usual; when the keys come from a
// terminal while standard output goes to a file or pipe, the prompt is also
// written to the controlling terminal, where the user answers (an empty
// prompt writes nothing there).
int wait_decision_key(std::string_view prompt);

// Masked input field driven by a template (input_field.cpp's opening
// comment describes the template language). Returns 0 Enter, 1 ESC, 2
// template error; the result is empty after 1 and 2.
int input_field(std::string& result, const char* template_text);

// Line input. flags: 1 clear the buffer first, 2 no echo, 4 echo the mask
// character, 8 lower case typed becomes upper case. Accepts at most size - 1
// characters. Returns 0 Enter, 1 ESC, -1 when the text already in buffer is
// longer than size - 1.
int input_line(std::string& buffer, std::size_t size, uint16_t flags, const char* prompt,
               char mask);

// Called once each time the keyboard is about to block waiting for a key,
// after the screen is drawn: what a program should not hold while its user
// thinks (the network client's read view) is let go there. Null removes it.
void keyboard_set_idle_hook(void (*hook)());

// Ctrl-C, SIGTERM and SIGHUP become an abort request delivered as ESC (see
// above).
void keyboard_take_abort_signals();
bool abort_requested();

// Tests: read keys from this byte string as scripted keys (then Enter at its
// end) instead of standard input; clears any typed-ahead state.
void keyboard_use_script(std::string bytes);
// Tests: forgets the script and every buffered key; keys come from standard
// input again, which is looked at anew (terminal or not) at the next read.
void keyboard_use_stdin();
