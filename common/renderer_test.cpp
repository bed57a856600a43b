#include "renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using grid = console_cell[screen_rows][screen_columns];

void fill(grid& cells, uint8_t attribute) {
  for (auto& row : cells)
    for (auto& cell : row) cell = {' ', attribute};
}

// A screen of blanks in 0x07, drawn once: state then knows every cell and
// the terminal's cursor stands at 0,0.
void draw_blank_screen(grid& cells, render_state& state) {
  fill(cells, 0x07);
  render_forget(state);
  std::string out;
  render_changes(state, cells, 0, 0, out);
}

TEST(Renderer, PcAttributesBecomeSgrSequences) {
  // PC colours: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown
  // 7 light grey, 8..15 their bright forms; ANSI: 30+ black red green yellow
  // blue magenta cyan white, 90+ bright, 40+ backgrounds, 5 blink.
  const std::vector<std::pair<uint8_t, std::string>> cases = {
      {0x07, "\x1b[0;37;40m"},   {0x1C, "\x1b[0;91;44m"}, {0x1E, "\x1b[0;93;44m"},
      {0x1F, "\x1b[0;97;44m"},   {0x2E, "\x1b[0;93;42m"}, {0x14, "\x1b[0;31;44m"},
      {0x36, "\x1b[0;33;46m"},   {0x08, "\x1b[0;90;40m"}, {0x4B, "\x1b[0;96;41m"},
      {0x9F, "\x1b[0;97;44;5m"}, {0x70, "\x1b[0;30;47m"}, {0x5D, "\x1b[0;95;45m"},
  };
  for (const auto& [attribute, sequence] : cases)
    EXPECT_EQ(render_attribute_sequence(attribute), sequence) << int(attribute);
}

TEST(Renderer, FirstDrawPaintsEveryCellThenOnlyChanges) {
  grid cells;
  fill(cells, 0x1F);
  render_state state;
  render_forget(state);

  std::string out;
  render_changes(state, cells, 0, 0, out);
  std::string expected = "\x1b[?25l";
  for (int row = 0; row < screen_rows; ++row) {
    expected += "\x1b[" + std::to_string(row + 1) + ";1H";
    if (row == 0) expected += "\x1b[0;97;44m";
    expected += std::string(screen_columns, ' ');
  }
  expected += "\x1b[1;1H\x1b[?25h";
  EXPECT_EQ(out, expected);

  // Nothing changed: nothing to send.
  out.clear();
  render_changes(state, cells, 0, 0, out);
  EXPECT_EQ(out, "");

  // Two neighbouring cells: one move, one colour change, no move between.
  cells[3][10] = {'A', 0x1C};
  cells[3][11] = {'B', 0x1C};
  cells[3][12] = {'C', 0x1F};
  out.clear();
  render_changes(state, cells, 3, 13, out);
  EXPECT_EQ(out, "\x1b[?25l\x1b[4;11H\x1b[0;91;44mAB\x1b[0;97;44mC\x1b[4;14H\x1b[?25h");

  // Only the cursor moved.
  out.clear();
  render_changes(state, cells, 24, 1, out);
  EXPECT_EQ(out, "\x1b[25;2H");
}

TEST(Renderer, CellsShowCodePage437Glyphs) {
  grid cells;
  render_state state;
  draw_blank_screen(cells, state);

  cells[0][0] = {0xDB, 0x07};  // full block
  cells[0][1] = {0x01, 0x07};  // smiling face
  cells[0][2] = {0x81, 0x07};  // u with diaeresis
  std::string out;
  render_changes(state, cells, 0, 3, out);  // the cursor is already at 0,0
  EXPECT_EQ(out, "\x1b[?25l\u2588\u263A\u00FC\x1b[1;4H\x1b[?25h");
}

TEST(Renderer, EveryCellIsDrawnAfterTheTerminalWasForgotten) {
  // Each byte value as character and as attribute, so that no cell can be
  // mistaken for the mark of a cell whose look is unknown.
  grid cells;
  for (int row = 0; row < screen_rows; ++row)
    for (int column = 0; column < screen_columns; ++column)
      cells[row][column] = {static_cast<uint8_t>(0xFF - column), static_cast<uint8_t>(0xFF - row)};
  render_state state;
  render_forget(state);
  std::string out;
  render_changes(state, cells, 0, 0, out);
  // First of all the cell at 0,0: 0xFF (no-break space) in 0xFF.
  const std::string first = "\x1b[?25l\x1b[1;1H\x1b[0;97;47;5m\u00A0";
  EXPECT_EQ(out.substr(0, first.size()), first);
  for (int row = 0; row < screen_rows; ++row)
    for (int column = 0; column < screen_columns; ++column)
      ASSERT_EQ(state.drawn[row][column], static_cast<uint32_t>(0xFF - column) << 8 | (0xFF - row))
          << row << "," << column;
}

TEST(Renderer, ACellAfterTheLastColumnIsReachedByAnExplicitMove) {
  grid cells;
  render_state state;
  draw_blank_screen(cells, state);

  cells[5][79] = {'x', 0x07};
  cells[6][0] = {'y', 0x07};
  std::string out;
  render_changes(state, cells, 6, 1, out);
  EXPECT_EQ(out, "\x1b[?25l\x1b[6;80Hx\x1b[7;1Hy\x1b[7;2H\x1b[?25h");
}

}  // namespace
