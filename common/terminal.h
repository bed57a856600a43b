// The real terminal behind the console and the keyboard: raw input mode,
// the bytes that hand the terminal back, and the signal handling that makes
// sure the terminal is restored on every way out.
#pragma once

#include <string_view>

bool stdin_is_terminal();
bool stdout_is_terminal();

// Puts standard input (a terminal) into raw mode: no line editing, no echo;
// ISIG stays on, so Ctrl-C still raises SIGINT. Done once; undone by
// terminal_restore, which runs at exit and, through the handlers this
// installs, on every signal that ends the program. Does nothing when
// standard input is not a terminal.
void terminal_raw_input();

// Writes bytes to file descriptor 1 unbuffered (after flushing stdio's
// stdout), retrying on short writes.
void terminal_write(std::string_view bytes);

// The bytes written to standard output when the terminal is handed back
// (colours reset, cursor shown, ...). At most 255 bytes are kept.
void terminal_set_restore_sequence(std::string_view bytes);

// Restores the input mode and writes the restore sequence. Idempotent and
// async-signal-safe; also registered with atexit.
void terminal_restore();

// Installs the handlers once: fatal signals (SIGHUP, SIGQUIT, SIGSEGV,
// SIGBUS, SIGFPE, SIGABRT, SIGILL) restore the terminal and re-raise. SIGINT
// and SIGTERM call the abort hook when one is set (a second one while the
// first is still pending restores and dies), otherwise restore and die.
void terminal_install_signal_handlers();

// Called from the signal handler for SIGINT and SIGTERM; must be
// async-signal-safe (set a flag). Null removes it.
void terminal_set_abort_hook(void (*hook)());
// Marks the pending abort as taken, so a later SIGINT is a first one again.
void terminal_abort_taken();
