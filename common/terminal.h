// The real terminal behind the console and the keyboard: raw input mode,
// the bytes that hand the terminal back, and the signal handling that makes
// sure the terminal is handed back on every way out, and taken again after
// a suspend.
//
// Everything a signal handler reaches here is async-signal-safe (tcsetattr,
// tcgetpgrp, write, sigaction, sigprocmask, raise and flags of sig_atomic_t).
#pragma once

#include <string_view>

bool stdin_is_terminal();
bool stdout_is_terminal();
bool stderr_is_terminal();

// Installs the signal handling once; every program calls it first thing
// (the console and the keyboard call it as well before they change the
// terminal):
//   - SIGPIPE and SIGXFSZ are ignored: a write to a closed pipe or past a
//     file-size limit fails with an error the program sees instead of
//     ending it;
//   - SIGINT, SIGTERM and SIGHUP call the abort hook when one is set (the
//     same SIGINT or SIGTERM again while the abort is still pending
//     restores and dies; a hang-up, reported by the kernel and the shell
//     alike, never does), otherwise restore the terminal and end the
//     process by the signal;
//   - every other catchable signal whose default ends the process restores
//     the terminal and then ends the process as that signal would;
//   - SIGTSTP (Ctrl-Z) hands the terminal back (input mode and the restore
//     sequence) and stops; when the process goes on in the foreground the
//     terminal is taken again (raw input, a redraw of the screen asked for);
//   - SIGCONT takes the terminal again in the same way, SIGWINCH asks for a
//     redraw.
void terminal_install_signal_handlers();

// Ignores SIGPIPE and SIGXFSZ only, for a program that never changes the
// terminal (nwsim); terminal_install_signal_handlers does it too.
void ignore_output_signals();

// Puts standard input (a terminal) into raw mode: no line editing, no echo;
// ISIG stays on, so Ctrl-C still raises SIGINT. Done once; undone by
// terminal_restore, which runs at exit and, through the handlers this
// installs, on every signal that ends the program; undone for a suspend and
// done again after it. Does nothing when standard input is not a terminal.
void terminal_raw_input();

// Writes bytes to file descriptor 1 unbuffered (after flushing stdio's
// stdout), retrying on short writes. A suspend never lands inside them.
void terminal_write(std::string_view bytes);

// Writes bytes to the controlling terminal (without one, to the terminal
// standard input is, opened for writing): a prompt the user must see
// although standard output goes to a file or pipe. Nothing when there is
// none.
void terminal_write_controlling(std::string_view bytes);

// The bytes written to standard output when the terminal is handed back
// (colours reset, cursor shown, ...). At most 255 bytes are kept.
void terminal_set_restore_sequence(std::string_view bytes);

// Restores the input mode and writes the restore sequence. Idempotent and
// async-signal-safe; also registered with atexit.
void terminal_restore();

// True while the terminal is handed back after a suspend: the process is
// stopped, or went on in the background. Nothing may be drawn then.
bool terminal_handed_back();

// A redraw of the whole screen is wanted: the terminal was taken again after
// a suspend, or the window changed. terminal_take_redraw answers the same
// and clears the request.
bool terminal_redraw_wanted();
bool terminal_take_redraw();

// Takes the terminal again after a suspend once the process runs in the
// foreground, as the continue does: a shell's fg of a job that went on in
// the background (bg) brings it there without one. With wait (a wait for a
// key, which needs the terminal), a process still in the background first
// stops, as a read of its terminal would stop it, until the shell brings it
// to the foreground. True when the terminal is the program's (also when it
// was never handed back); false while it is handed back, when the terminal
// must be neither read nor drawn on.
bool terminal_take_back_in_foreground(bool wait);

// Called from the signal handler for SIGINT, SIGTERM and SIGHUP; must be
// async-signal-safe (set a flag). Null removes it.
void terminal_set_abort_hook(void (*hook)());
// Marks the pending abort as taken, so a later SIGINT is a first one again.
void terminal_abort_taken();
