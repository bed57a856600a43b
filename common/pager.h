// The pager: the programs' lines shown in a colour, with the page prompt
// after a full page ("Press any key to continue (C for Continuous, ESC to
// end) ..."). It is built on the console (console.h), which draws, and on
// the keyboard (keyboard.h), which reads the answer; neither of those calls
// back into it. The caller owns the two paging counters and passes them to
// every call; single-threaded like the console.
#pragma once

#include <cstdint>
#include <string_view>

// Prints a ready-made text in a colour number, counts its line feeds into
// *paging_line_count and, when the count passes 22 with *paging_enabled set,
// shows the page prompt and waits for a key ('C' turns paging off, ESC makes
// the result 1). Returns 1 when the prompt was answered with ESC, else 0.
// Without a screen (plain mode) nobody is asked: the page passes and the
// count starts again from 0. In debug mode nothing is counted.
int page_print(std::string_view text, int colour, int16_t* paging_line_count,
               int16_t* paging_enabled);

// page_print for a text rewritten over and over, such as a progress line
// written per item. On the screen only the latest such text is kept and it
// is written onto the model when a draw is due, or before anything else
// reads or writes the model (any output, the cursor, a key wait, a flush,
// screen_control, the end of the program); the screen is at every moment it
// is drawn or read exactly what writing every text at once would have made
// it. A text that would not simply overwrite the pending one (it does not
// start with '\r', or either of them leaves its row) first puts the pending
// one on the model. Texts with a line feed or a bell, and everything in
// plain or debug mode, are written at once by page_print. Returns what
// page_print would.
int page_print_latest(std::string_view text, int colour, int16_t* paging_line_count,
                      int16_t* paging_enabled);
