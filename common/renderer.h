// Drawing the console model on an ANSI terminal: the bytes that bring the
// terminal from what was drawn last to what the model holds now.
//
// The renderer is incremental: it remembers every cell it has drawn and the
// attribute it last selected, and sends only cells that changed, so a program
// that rewrites one progress line costs a few dozen bytes per draw, never a
// screen. It produces bytes only; console_screen.cpp decides when to draw
// and writes them.
#pragma once

#include <cstdint>
#include <string>

#include "console.h"

struct render_state {
  // What the terminal shows: character << 8 | attribute per cell, or
  // unknown_cell where nothing is known (after the terminal was cleared).
  // Wider than a cell, so that no cell (0xFF in 0xFF included) can pass for
  // one already drawn.
  uint32_t drawn[screen_rows][screen_columns];
  // The attribute the terminal currently draws in, or -1 when unknown.
  int attribute_sent;
  // Where the terminal's cursor is, or -1 when unknown.
  int cursor_row;
  int cursor_column;
};

constexpr uint32_t unknown_cell = 0xFFFFFFFF;

// Forgets everything drawn: the next render_changes draws every cell.
void render_forget(render_state& state);

// The SGR sequence that selects a PC attribute: foreground bits 0..3 (8..15
// bright), background bits 4..6, bit 7 blink. PC colour order is black,
// blue, green, cyan, red, magenta, brown, light grey.
std::string render_attribute_sequence(uint8_t attribute);

// Appends to out the bytes that draw every cell of `cells` that differs from
// state.drawn, then put the terminal cursor at row, column (0-based); the
// cursor is hidden while cells are drawn. Appends nothing when the terminal
// already shows all of it. Updates state to what the terminal then shows.
void render_changes(render_state& state, const console_cell (&cells)[screen_rows][screen_columns],
                    int row, int column, std::string& out);
