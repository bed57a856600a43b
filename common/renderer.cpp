// Incremental drawing of the console model with ANSI sequences.
#include "renderer.h"

#include <array>
#include <string_view>

#include "codepage.h"

namespace {

// ANSI colour index of each PC colour 0..7 (the PC puts blue at 1 and red at
// 4, ANSI the other way round; likewise cyan and brown/yellow).
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The UTF-8 glyph of every CP437 byte as a cell shows it (control bytes as
// their PC glyphs), built once.
const std::array<std::string, 256>& glyphs() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> built;
    for (int byte = 0; byte < 256; ++byte) {
      char c = static_cast<char>(byte);
      built[static_cast<size_t>(byte)] = cp437_to_utf8(std::string_view(&c, 1), true);
    }
    return built;
  }();
  return table;
}

void append_number(std::string& out, int value) {
  if (value >= 10) append_number(out, value / 10);
  out += static_cast<char>('0' + value % 10);
}

void append_move(std::string& out, int row, int column) {
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, column + 1);
  out += 'H';
}

}  // namespace

void render_forget(render_state& state) {
  for (auto& row : state.drawn)
    for (auto& cell : row) cell = unknown_cell;
  state.attribute_sent = -1;
  state.cursor_row = -1;
  state.cursor_column = -1;
}

std::string render_attribute_sequence(uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  std::string out = "\x1b[0;";
  append_number(out, (foreground >= 8 ? 90 : 30) + ansi_of_pc[foreground & 0x07]);
  out += ';';
  append_number(out, 40 + ansi_of_pc[background]);
  if (attribute & 0x80) out += ";5";
  out += 'm';
  return out;
}

void render_changes(render_state& state, const console_cell (&cells)[screen_rows][screen_columns],
                    int row, int column, std::string& out) {
  const auto& glyph = glyphs();
  bool drew = false;
  for (int r = 0; r < screen_rows; ++r) {
    for (int c = 0; c < screen_columns; ++c) {
      const console_cell& cell = cells[r][c];
      const uint32_t wanted = static_cast<uint32_t>(cell.character) << 8 | cell.attribute;
      if (state.drawn[r][c] == wanted) continue;
      if (!drew) {
        out += "\x1b[?25l";
        drew = true;
      }
      if (state.cursor_row != r || state.cursor_column != c) append_move(out, r, c);
      if (state.attribute_sent != cell.attribute) {
        out += render_attribute_sequence(cell.attribute);
        state.attribute_sent = cell.attribute;
      }
      out += glyph[cell.character];
      state.drawn[r][c] = wanted;
      // After the last column the terminal's cursor waits to wrap; where it
      // is then depends on the terminal, so the next cell moves explicitly.
      state.cursor_row = c + 1 < screen_columns ? r : -1;
      state.cursor_column = c + 1 < screen_columns ? c + 1 : -1;
    }
  }
  if (drew || state.cursor_row != row || state.cursor_column != column) {
    append_move(out, row, column);
    state.cursor_row = row;
    state.cursor_column = column;
  }
  if (drew) out += "\x1b[?25h";
}
