// Where the keyboard's key words come from, below the waits and handlers of
// keyboard.h: a test's script, a standard input that is not a terminal (each
// byte a key, a 0 byte taking the next as an extended key's scan code), or
// a terminal in raw mode whose sequences are decoded (key_decoder.h), a
// lone ESC told from a sequence by 40 ms of quiet; and the abort request
// that Ctrl-C, SIGTERM and SIGHUP make once keyboard_take_abort_signals has
// run. It knows nothing of the screen: the keyboard draws before it waits.
//
// The source is chosen at the first read (a terminal is put in raw mode
// then). At the end of the input, or when it cannot be read, every read
// gives the caller's end key, so a run without a keyboard never hangs.
// Single-threaded; the abort flag is the only state a signal handler sets.
#pragma once

#include <cstdint>

// One key when it can be had without waiting, true then; end_key once the
// keys have run out. False: no key yet.
bool take_key_now(uint16_t& key, uint16_t end_key);

// 1 when a key (or the end of the input, or an abort request) can be had
// without waiting, else 0. throttled: a terminal is looked at (one system
// call) only a few times per millisecond, later calls answer from the keys
// already read; scripted and piped input are never throttled.
int keys_ready(bool throttled);

// Waits until standard input can be read, timeout_ms (-1: none) runs out
// or a signal comes. The signals that matter (the abort signals, a continue
// after a suspend, a window change) are blocked from the check of the abort
// request and wake_now (may be null) up to the moment the wait unblocks
// them atomically, so one that arrives in between still ends the wait.
// Handed back after a suspend and in the background, it does not watch a
// terminal it is not the owner of, and looks again every 100 ms.
void wait_for_input(int timeout_ms, bool (*wake_now)());

// How long a blocked wait may last before a terminal's undecoded tail must
// be settled (a lone ESC), -1 when nothing waits to be settled.
int settle_timeout_ms();

// The keys come from a terminal (the source is chosen first if need be).
bool keys_from_terminal();

// Throws away the keys typed ahead on a terminal. Scripted keys are never
// thrown away, nor is an abort request (it is no key).
void discard_typed_ahead();

// The abort request: pending until taken; take_abort also tells the
// terminal (terminal_abort_taken).
bool abort_pending();
void take_abort();
