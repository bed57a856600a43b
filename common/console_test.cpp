/*
 * Checks the console by calling its public functions and then reading back the cells, cursor and
 * text_attribute of its model, the captured plain bytes and, in the last tests, the drawing bytes.
 * Console mode, key script and test clock outlive a single call, so the fixture resets them around
 * a test, and a test picks its mode before it prints. Prompts are observed through the key script:
 * a prompt takes a key, and the next key left shows how many were taken. The session tests replay
 * one list of steps twice, with immediate and with deferred writing, and demand the same result
 * after each step.
 */
#include "console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "clock.h"
#include "keyboard.h"
#include "pager.h"

namespace {

// Every test starts from a blank model, captures plain output and, unless it
// says otherwise, runs in plain mode.
class Console : public ::testing::Test {
 protected:
  // The reset comes first so that mode, cells and cursor left by the previous test cannot leak in.
  // The empty script keeps a test that sets no keys from reading the real standard input.
  void SetUp() override {
    console_reset();
    console_capture(&captured);
    keyboard_use_script("");
  }
  void TearDown() override {
    console_reset();
    // The console holds a pointer to captured, a member of this fixture, so it must be detached
    // before the fixture is destroyed.
    console_capture(nullptr);
    release_test_clock();
  }

  // Screen mode without a terminal, with keys for the page prompts.
  void start_screen(const std::string& keys) {
    // The simulated screen has to be on before screen_control(1), which would otherwise start in
    // plain mode, where page prompts do not appear.
    console_simulate_screen(true);
    keyboard_use_script(keys);
    screen_control(1);
  }

  std::string captured;
};

// The characters of a row, columns from..to-1.
std::string row_text(int row, int from = 0, int to = screen_columns) {
  std::string text;
  for (int column = from; column < to; ++column)
    text += static_cast<char>(console_cell_at(row, column).character);
  return text;
}

// True when every cell of the row range holds character in attribute.
bool cells_are(int row, int from, int to, char character, uint8_t attribute) {
  // An empty range (from equal to to) yields true, so a mistaken range would pass unnoticed.
  for (int column = from; column < to; ++column) {
    console_cell cell = console_cell_at(row, column);
    // The cast makes both sides unsigned; a plain char above 0x7F may be negative and would never
    // equal the stored byte.
    if (cell.character != static_cast<uint8_t>(character) || cell.attribute != attribute)
      return false;
  }
  return true;
}

void expect_cursor(int row, int column) {
  EXPECT_EQ(console_cursor_row(), row);
  EXPECT_EQ(console_cursor_column(), column);
}

// The first scripted key no page prompt has taken.
char next_unused_key() {
  // Reading consumes the key, so a test asks once, at its end. The low byte holds the character.
  return static_cast<char>(read_raw_key() & 0xFF);
}

TEST_F(Console, PrintfWritesInTextAttributeAndAttributeDirectiveChangesIt) {
  // The count covers A, B, C, x, y, D and z, which makes 7; the %a* directive consumes 0x1C but
  // prints and counts nothing. Columns 0 and 1 were written before it and stay 0x07, columns 2 to
  // 6 follow it.
  EXPECT_EQ(console_printf("AB%a*C%sD%c", 0x1C, "xy", 'z'), 7);
  EXPECT_EQ(row_text(0, 0, 8), "ABCxyDz ");
  EXPECT_EQ(console_cell_at(0, 0).attribute, 0x07);
  EXPECT_EQ(console_cell_at(0, 1).attribute, 0x07);
  for (int column = 2; column < 7; ++column) EXPECT_EQ(console_cell_at(0, column).attribute, 0x1C);
  EXPECT_EQ(console_cell_at(0, 7).attribute, 0x07);
  EXPECT_EQ(text_attribute, 0x1C);
  expect_cursor(0, 7);
  // The attribute persists into the next call.
  console_printf("E");
  EXPECT_EQ(console_cell_at(0, 7).attribute, 0x1C);
}

TEST_F(Console, PrintfCountsEveryCharacterTakenFromFormatOrArgument) {
  struct count_case {
    const char* format;
    const char* text;
    int16_t expected;
  };
  // A control character counts as one whatever it does on the screen: the tab in "a\tb\n" writes
  // several blanks, yet the total is 4. The directive itself adds nothing, so "a%sb" with an empty
  // text gives 2.
  const std::vector<count_case> cases = {
      {"abc", "", 3},      {"%s", "hello", 5}, {"a%sb", "", 2}, {"\r\n\b\t\v\x07", "", 6},
      {"%s", "a\tb\n", 4},
  };
  for (const count_case& c : cases) {
    console_reset();
    // The text is passed even for formats without %s; a surplus variadic argument is simply
    // ignored.
    EXPECT_EQ(console_printf(c.format, c.text), c.expected) << c.format;
  }
  console_reset();
  EXPECT_EQ(console_printf("%a*", 0x1E), 0);
  EXPECT_EQ(console_printf("%c%c", 'x', 0xDB), 2);
  EXPECT_EQ(console_cell_at(0, 1).character, 0xDB);
}

TEST_F(Console, PrintfTakesNoArgumentForAnUnknownDirective) {
  // %d is printed as it stands and leaves "x" for the following %s. The lone % at the end is
  // printed too: 2 + 1 + 1 + 1 = 5.
  EXPECT_EQ(console_printf("%d%s|%", "x"), 5);
  EXPECT_EQ(row_text(0, 0, 5), "%dx|%");

  console_reset();
  // %% prints one percent sign and a null text prints nothing, so just "%||" is counted.
  EXPECT_EQ(console_printf("%%|%s|", static_cast<const char*>(nullptr)), 3);
  EXPECT_EQ(row_text(0, 0, 4), "%|| ");
}

TEST_F(Console, LongTextsAreOutputWhole) {
  std::string long_argument;
  for (int i = 0; i < 200; ++i) long_argument += static_cast<char>('A' + i % 26);
  EXPECT_EQ(console_printf("%s", long_argument.c_str()), 200);
  // 200 characters fill rows 0 and 1 with 80 each and leave 40 for row 2, which is also where the
  // cursor ends.
  EXPECT_EQ(row_text(0) + row_text(1) + row_text(2, 0, 40), long_argument);
  expect_cursor(2, 40);

  console_reset();
  std::string long_format(170, 'q');
  long_format += "%s!";
  // Here the format itself is long: 170 + 3 + 1 = 174. Rows 0 and 1 take 160 of the q's, so row 2
  // starts with the remaining ten.
  EXPECT_EQ(console_printf(long_format.c_str(), "end"), 174);
  EXPECT_EQ(row_text(2, 0, 14), "qqqqqqqqqqend!");
}

TEST_F(Console, OutputWrapsPastColumn79) {
  // X and Y fill columns 78 and 79, and Z opens row 4, leaving the cursor at column 1.
  console_set_cursor(3, 78);
  console_printf("XYZ");
  EXPECT_EQ(row_text(3, 78, 80), "XY");
  EXPECT_EQ(console_cell_at(4, 0).character, 'Z');
  expect_cursor(4, 1);
}

TEST_F(Console, LineFeedOnRow24ScrollsWithBlankBottomRowInTextAttribute) {
  // Labelling the rows makes a scroll visible: afterwards row 0 must hold the label of row 1.
  for (int row = 0; row < screen_rows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "row%02d", row);
    console_set_cursor(row, 0);
    console_printf("%s", label);
  }
  // Column 10 lies five blanks beyond the label "row24", so the text that scrolls up to row 23
  // reads "row24     end".
  console_set_cursor(24, 10);
  console_printf("%a*end\n", 0x4E);
  EXPECT_EQ(row_text(0, 0, 5), "row01");
  EXPECT_EQ(row_text(23, 0, 13), "row24     end");
  EXPECT_EQ(console_cell_at(23, 10).attribute, 0x4E);
  EXPECT_TRUE(cells_are(24, 0, screen_columns, ' ', 0x4E));
  expect_cursor(24, 0);

  // Writing into the last cell of the screen scrolls at once.
  console_set_cursor(24, 79);
  // A fills the last cell and the scroll follows before B is written, so A is found on row 23 and
  // B at the start of the new bottom row.
  console_printf("%a*AB", 0x2C);
  EXPECT_EQ(console_cell_at(23, 79).character, 'A');
  EXPECT_EQ(console_cell_at(24, 0).character, 'B');
  EXPECT_TRUE(cells_are(24, 1, screen_columns, ' ', 0x2C));
  expect_cursor(24, 1);
}

TEST_F(Console, ControlCharactersFollowTheScreenRules) {
  struct control_case {
    const char* name;
    int column;        // start column on row 5, which holds "abcdefghij" in 0x4E
    const char* text;  // output in 0x1F
    int row_after;
    int column_after;
    const char* row5;  // row 5, columns 0..15, afterwards
  };
  // In the tab and X case, blanks cover columns 3 to 7, X replaces the i at column 8 and the
  // cursor ends at 9, with j untouched. The last expected text is split into two literals because
  // the e and f after \x1B would otherwise be read as further hex digits.
  const std::vector<control_case> cases = {
      {"backspace moves left without erasing", 4, "\b\b", 5, 2, "abcdefghij      "},
      {"backspace at column 0 does nothing", 0, "\b", 5, 0, "abcdefghij      "},
      {"tab at column 8 writes eight blanks", 8, "\t", 5, 16, "abcdefgh        "},
      {"tab from column 3 blanks up to column 8", 3, "\tX", 5, 9, "abc     Xj      "},
      {"vertical tab goes one row down", 7, "\v", 6, 7, "abcdefghij      "},
      {"carriage return goes to column 0", 7, "\r", 5, 0, "abcdefghij      "},
      {"line feed goes to column 0 of the next row", 7, "\n", 6, 0, "abcdefghij      "},
      {"other control bytes are characters", 2, "\x01\x1B", 5, 4,
       "ab\x01\x1B"
       "efghij      "},
  };
  for (const control_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a reset, the row and cursor left by the previous case would spoil the next one.
    console_reset();
    console_set_cursor(5, 0);
    console_printf("%a*abcdefghij", 0x4E);
    console_set_cursor(5, c.column);
    console_printf("%a*", 0x1F);
    console_printf("%s", c.text);
    expect_cursor(c.row_after, c.column_after);
    EXPECT_EQ(row_text(5, 0, 16), std::string(c.row5).substr(0, 16));
  }

  // What the tabs wrote is blank in text_attribute.
  console_reset();
  console_set_cursor(5, 0);
  console_printf("%a*abcdefghij", 0x4E);
  console_set_cursor(5, 3);
  // The tab overwrites columns 3 to 7 and stops before column 8, so the i there keeps its old
  // attribute.
  console_printf("%a*\t", 0x1F);
  EXPECT_TRUE(cells_are(5, 3, 8, ' ', 0x1F));
  EXPECT_TRUE(cells_are(5, 8, 9, 'i', 0x4E));

  // A tab in the last column writes one blank and wraps.
  console_set_cursor(7, 79);
  console_printf("\t");
  EXPECT_TRUE(cells_are(7, 79, 80, ' ', 0x1F));
  expect_cursor(8, 0);
}

TEST_F(Console, FormFeedBlanksTheScreenInTextAttribute) {
  console_set_cursor(12, 40);
  console_printf("%a*text\f", 0x3A);
  for (int row = 0; row < screen_rows; ++row)
    EXPECT_TRUE(cells_are(row, 0, screen_columns, ' ', 0x3A)) << "row " << row;
  expect_cursor(0, 0);
}

TEST_F(Console, ColourNumbersMapToAttributes) {
  // Colours 0 to 31 map to 0x10 plus the number, for example 28 (0x1C) gives 0x2C. Values outside
  // that range, negative ones included, fall back to 0x2E.
  const std::vector<std::pair<int, uint8_t>> cases = {
      {0, 0x10},  {4, 0x14},  {7, 0x17},  {12, 0x1C}, {14, 0x1E},   {15, 0x1F},
      {28, 0x2C}, {31, 0x2F}, {-1, 0x2E}, {32, 0x2E}, {1000, 0x2E}, {-32768, 0x2E},
  };
  for (auto [colour, attribute] : cases) EXPECT_EQ(colour_attribute(colour), attribute) << colour;

  // No screen is started here: page_print colours the model's cells in plain mode as well.
  int16_t count = 0, paging = 1;
  page_print("A", 12, &count, &paging);
  page_print("B", 40, &count, &paging);
  EXPECT_EQ(console_cell_at(0, 0).attribute, 0x1C);
  EXPECT_EQ(console_cell_at(0, 1).attribute, 0x2E);
}

TEST_F(Console, PagePromptComesAfterTheTextThatPasses22Lines) {
  start_screen("xy");
  int16_t count = 0, paging = 1;
  // Exactly 22 line feeds do not prompt yet; the count must go beyond 22. The 23rd, in the next
  // call, triggers the prompt, and its answer sets the count back to 0.
  EXPECT_EQ(page_print(std::string(22, '\n'), 15, &count, &paging), 0);
  EXPECT_EQ(count, 22);
  EXPECT_EQ(page_print("one more\n", 15, &count, &paging), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(paging, 1);
  EXPECT_EQ(next_unused_key(), 'y');  // exactly one prompt took 'x'
}

TEST_F(Console, TextWithoutLineFeedNeverPrompts) {
  start_screen("xy");
  // The count starts far beyond the limit to show that a text without a line feed does not even
  // test it.
  int16_t count = 100, paging = 1;
  EXPECT_EQ(page_print(std::string(500, 'w'), 15, &count, &paging), 0);
  EXPECT_EQ(count, 100);
  EXPECT_EQ(next_unused_key(), 'x');
}

TEST_F(Console, ATextOfManyLinesIsShownWholeBeforeThePrompt) {
  start_screen("xy");
  int16_t count = 0, paging = 1;
  std::string text;
  // The 30 line feeds pass the limit in the middle of the text, yet the check comes once, after
  // the whole text, so a single key is taken.
  for (int i = 0; i < 30; ++i) text += "line\n";
  text += "tail";
  page_print(text, 15, &count, &paging);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(next_unused_key(), 'y');
  // "tail" was written before the prompt, the prompt's blank line comes
  // after it and the blanked prompt line after that.
  EXPECT_EQ(row_text(22, 0, 4), "tail");
  EXPECT_TRUE(cells_are(23, 0, 61, ' ', 0x1E));
  expect_cursor(24, 0);
}

TEST_F(Console, AnswerCTurnsPagingOffAndResetsTheCounter) {
  for (char answer : {'c', 'C'}) {
    SCOPED_TRACE(answer);
    console_reset();
    start_screen(std::string(1, answer) + "z");
    // Starting at 22 lets one line feed reach 23 and bring up the prompt at once.
    int16_t count = 22, paging = 1;
    EXPECT_EQ(page_print("a\n", 14, &count, &paging), 0);
    EXPECT_EQ(paging, 0);
    EXPECT_EQ(count, 0);
    // Thirty more line feeds would pass the limit again; z staying unread proves that no prompt
    // appeared.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(page_print("more\n", 14, &count, &paging), 0);
    EXPECT_EQ(count, 30);  // counting goes on while paging is off
    EXPECT_EQ(next_unused_key(), 'z');
  }
}

TEST_F(Console, AnswerEscReturns1AndKeepsTheCounter) {
  start_screen("\x1bzy");
  int16_t count = 22, paging = 1;
  EXPECT_EQ(page_print("a\n", 14, &count, &paging), 1);
  // The count stays above the limit after ESC, so the next text with a line feed prompts again,
  // while one without a line feed does not.
  EXPECT_EQ(count, 23);
  EXPECT_EQ(paging, 1);
  EXPECT_EQ(page_print("no line feed", 14, &count, &paging), 0);
  EXPECT_EQ(page_print("b\n", 14, &count, &paging), 0);  // prompts again, answered 'z'
  EXPECT_EQ(count, 0);
  EXPECT_EQ(next_unused_key(), 'y');
}

TEST_F(Console, PagePromptIsBlankedInYellowOnBlue) {
  start_screen("k");
  // Clearing gives the rows a known 0x1F background, against which the cells touched by the prompt
  // stand out.
  clear_screen();
  console_set_cursor(2, 0);
  int16_t count = 22, paging = 1;
  page_print("last\n", 12, &count, &paging);
  EXPECT_EQ(row_text(2, 0, 4), "last");
  EXPECT_EQ(console_cell_at(2, 0).attribute, 0x1C);
  // Row 3 is the prompt's leading line feed; row 4 held the prompt: 26 + 35
  // blanks in 0x1E, the rest of the row untouched.
  EXPECT_TRUE(cells_are(3, 0, screen_columns, ' ', 0x1F));
  EXPECT_TRUE(cells_are(4, 0, 61, ' ', 0x1E));
  EXPECT_TRUE(cells_are(4, 61, screen_columns, ' ', 0x1F));
  expect_cursor(5, 0);
  // The prompt leaves its own attribute behind in text_attribute; the colour passed to page_print
  // is not restored.
  EXPECT_EQ(text_attribute, 0x1E);
  EXPECT_EQ(captured, "");  // screen mode writes no plain bytes
}

TEST_F(Console, PlainModeShowsNoPrompt) {
  keyboard_use_script("xy");
  int16_t count = 0, paging = 1;
  std::string text(30, '\n');
  EXPECT_EQ(page_print(text, 14, &count, &paging), 0);
  EXPECT_EQ(paging, 1);
  EXPECT_EQ(captured, text);
  EXPECT_EQ(next_unused_key(), 'x');
}

TEST_F(Console, DebugModeWritesTheTextAndCountsNothing) {
  // Debug mode is set before the screen step, so that step does not enter screen mode, as the last
  // check of this test confirms.
  console_set_debug(true);
  screen_control(1);
  keyboard_use_script("xy");
  int16_t count = 5, paging = 1;
  std::string text(40, '\n');
  EXPECT_EQ(page_print(text, 14, &count, &paging), 0);
  // Forty line feeds leave the count at its starting 5, so no limit can be reached in debug mode.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(captured, text);
  EXPECT_EQ(next_unused_key(), 'x');
  EXPECT_FALSE(console_on_screen());
}

TEST_F(Console, ScreenStartRecoloursExistingTextAndStep2MovesTheCursor) {
  console_set_cursor(6, 3);
  console_printf("%a*keep", 0x4E);
  screen_control(1);
  EXPECT_EQ(text_attribute, 0x1F);
  EXPECT_EQ(row_text(6, 3, 7), "keep");
  // ASSERT stops at the first wrong cell; EXPECT could report up to 2000 failures for one fault.
  for (int row = 0; row < screen_rows; ++row)
    for (int column = 0; column < screen_columns; ++column)
      ASSERT_EQ(console_cell_at(row, column).attribute, 0x1F) << row << "," << column;
  expect_cursor(6, 7);

  console_printf("%a*", 0x2C);
  // Step 2 moves the cursor to row 24, column 1, and leaves text and text_attribute alone.
  screen_control(2);
  expect_cursor(24, 1);
  EXPECT_EQ(text_attribute, 0x2C);
  EXPECT_EQ(row_text(6, 3, 7), "keep");

  // Other steps do nothing.
  screen_control(0);
  screen_control(3);
  expect_cursor(24, 1);
  EXPECT_EQ(text_attribute, 0x2C);
}

TEST_F(Console, ScreenStartInDebugModeLeavesTheScreenAlone) {
  console_printf("%a*abc", 0x4E);
  console_set_debug(true);
  screen_control(1);
  EXPECT_EQ(text_attribute, 0x4E);
  EXPECT_EQ(console_cell_at(0, 0).attribute, 0x4E);
  EXPECT_EQ(console_cell_at(10, 10).attribute, 0x07);
  // Step 2 moves the cursor in debug mode too, unlike step 1, which changes nothing there.
  screen_control(2);
  expect_cursor(24, 1);
}

TEST_F(Console, ClearScreenUsesTheAttributeUnderTheCursor) {
  console_set_cursor(3, 5);
  console_printf("%a*X%a*", 0x4E, 0x1F);
  // Writing X moved the cursor on to column 6, so it is put back on the 0x4E cell. Clearing takes
  // that cell's attribute and not text_attribute, which is 0x1F by then; a form feed does the
  // opposite.
  console_set_cursor(3, 5);
  clear_screen();
  for (int row = 0; row < screen_rows; ++row)
    EXPECT_TRUE(cells_are(row, 0, screen_columns, ' ', 0x4E)) << "row " << row;
  expect_cursor(0, 0);
  EXPECT_EQ(text_attribute, 0x1F);
}

TEST_F(Console, PlainOutputKeepsTheAttributesOfTheCells) {
  start_screen("");
  console_set_cursor(0, 0);
  console_printf("%a*abcdef%a*", 0x1C, 0x2E);
  console_set_cursor(0, 2);
  // X and Y land on columns 2 and 3, the tab blanks 4 to 7 and Z lands on 8. Cells 0 to 5 keep
  // 0x1C and the later ones the 0x1F of the screen start; the current text_attribute, 0x2E, shows
  // up in none of them.
  plain_write("XY\tZ");
  EXPECT_EQ(row_text(0, 0, 10), "abXY    Z ");
  for (int column = 0; column < 6; ++column) EXPECT_EQ(console_cell_at(0, column).attribute, 0x1C);
  for (int column = 6; column < 10; ++column) EXPECT_EQ(console_cell_at(0, column).attribute, 0x1F);
  expect_cursor(0, 9);

  struct plain_case {
    const char* name;
    int row, column;
    const char* text;
    int row_after, column_after;
  };
  // The last case differs from console_printf: vertical tab and form feed take one cell each here,
  // so the cursor goes from column 7 to 9.
  const std::vector<plain_case> cases = {
      {"line feed", 4, 7, "\n", 5, 0},
      {"carriage return", 4, 7, "\r", 4, 0},
      {"backspace", 4, 7, "\b", 4, 6},
      {"backspace at column 0", 4, 0, "\b", 4, 0},
      {"tab", 4, 1, "\t", 4, 8},
      {"bell", 4, 7, "\a", 4, 7},
      {"wrap", 4, 79, "ab", 5, 1},
      {"vertical tab and form feed are characters", 4, 7, "\v\f", 4, 9},
  };
  for (const plain_case& c : cases) {
    SCOPED_TRACE(c.name);
    console_set_cursor(c.row, c.column);
    plain_write(c.text);
    expect_cursor(c.row_after, c.column_after);
  }

  // Scrolling at the bottom gives a blank row in text_attribute.
  console_set_cursor(24, 3);
  plain_printf("%d\n", 42);
  EXPECT_EQ(row_text(23, 3, 5), "42");
  EXPECT_EQ(console_cell_at(23, 3).attribute, 0x1F);
  EXPECT_TRUE(cells_are(24, 0, screen_columns, ' ', 0x2E));
  EXPECT_EQ(captured, "");
}

TEST_F(Console, PlainModeWritesTheBytesUnchangedWithoutColoursBellOrClearing) {
  console_printf("%a*A\r\b\tB\aC\n", 0x1C);
  int16_t count = 0, paging = 1;
  page_print("line\xDB\x81\n", 12, &count, &paging);
  clear_screen();
  put_dos_char(7);
  put_dos_char('!');
  plain_printf("%d|%s\n", 42, "x");
  screen_control(1);
  plain_write("\f\v");
  screen_control(2);
  // Missing from the bytes are the colour directive, both bells and the clearing. The model was
  // cleared, though, so "!42|x" stands on its row 0.
  EXPECT_EQ(captured, "A\r\b\tBC\nline\xDB\x81\n!42|x\n\f\v");
  // The model follows all the same.
  EXPECT_EQ(row_text(0, 0, 6), "!42|x ");
  expect_cursor(24, 1);
}

// The drawing's pace in tests: clock.h's test clock, in milliseconds.
void set_clock_ms(long ms) {
  // Widening before the multiplication matters where long has 32 bits: 5000 ms is already
  // 5,000,000,000 ns.
  set_test_clock(static_cast<int64_t>(ms) * 1'000'000);
}

// The renderer's bytes for cells drawn from the cursor's place on: cursor
// hidden, the characters (no colour change when they keep the colour last
// sent), the cursor put at row, column (1-based), cursor shown.
std::string drawn_in_place(const std::string& characters, int row, int column) {
  return "\x1b[?25l" + characters + "\x1b[" + std::to_string(row) + ";" + std::to_string(column) +
         "H\x1b[?25h";
}

TEST_F(Console, DrawingIsPacedAndAKeyPollDrawsWhatIsDue) {
  std::string drawing;
  console_capture_drawing(&drawing);
  // The clock is set before the screen starts, so the first full draw is dated 1000 and the next
  // one is due 40 ms later, at 1040.
  set_clock_ms(1000);
  start_screen("");
  ASSERT_FALSE(drawing.empty());  // the whole screen, once
  drawing.clear();

  // A progress line rewritten a thousand times within the interval: nothing
  // is drawn yet, not even by a poll before the interval is over.
  set_clock_ms(1010);
  char line[32];
  for (int update = 0; update <= 999; ++update) {
    std::snprintf(line, sizeof line, "\rscanned:%d", update);
    console_printf("%s", line);
  }
  // The used-up script counts as a waiting key, so the poll answers 1 even though nothing was
  // typed.
  EXPECT_EQ(key_waiting(), 1);
  set_clock_ms(1039);
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(drawing, "");

  // Once it is over, the next poll draws the last state only, though nothing
  // more was printed.
  set_clock_ms(1040);
  EXPECT_EQ(key_waiting(), 1);
  // The eleven characters fill columns 0 to 10, so the cursor stands on column 11, which is 12 in
  // the 1-based sequence.
  EXPECT_EQ(drawing, drawn_in_place("scanned:999", 1, 12));

  // Nothing changed: a later poll draws nothing.
  drawing.clear();
  set_clock_ms(5000);
  key_waiting();
  EXPECT_EQ(drawing, "");

  // Output after a long silence is drawn at once; output right after a draw
  // waits for the per-item poll.
  console_printf("!");
  EXPECT_EQ(drawing, drawn_in_place("!", 1, 13));
  drawing.clear();
  // Only 20 ms have passed since the draw at 5000, so the question mark waits until 5040.
  set_clock_ms(5020);
  console_printf("?");
  EXPECT_EQ(drawing, "");
  set_clock_ms(5040);
  poll_key();
  EXPECT_EQ(drawing, drawn_in_place("?", 1, 14));
}

TEST_F(Console, DebugModeWritesTheSamePlainBytes) {
  console_set_debug(true);
  screen_control(1);
  clear_screen();
  console_printf("%a*tick\r", 0x1B);
  int16_t count = 0, paging = 1;
  page_print("x\ty\a\n", 4, &count, &paging);
  put_dos_char(7);
  screen_control(2);
  // The colour, both bells, the clearing and the two screen steps leave no bytes; tab, carriage
  // return and line feed pass through.
  EXPECT_EQ(captured, "tick\rx\ty\n");
}

// --- deferred texts ------------------------------------------------------------

// One step of a screen session: a text rewritten in place (through
// page_print_latest, or page_print to compare), other output, or something
// that must show the screen as it is.
enum class step_kind { latest, printf, plain, cursor, clock, poll, key_wait, flush, end };
// The defaults let a step be given by its kind alone, as in {step_kind::poll}. What value means
// depends on the kind, and kinds that need no text or value ignore them.
struct screen_step {
  step_kind kind;
  std::string text = {};
  int value = 0;  // colour, cursor column or clock milliseconds
};

// Everything the session shows: the drawing after each step, then the
// model's cells, cursor and text attribute at its end.
std::vector<std::string> run_session(const std::vector<screen_step>& steps, bool deferred) {
  // A test runs this twice per case, so everything is set up afresh; the two runs may differ in
  // nothing but the deferred flag.
  console_reset();
  std::string sink;
  console_capture(&sink);
  std::string drawing;
  console_capture_drawing(&drawing);
  set_clock_ms(1000);
  console_simulate_screen(true);
  keyboard_use_script("");
  screen_control(1);
  std::vector<std::string> shown;
  int16_t count = 0, paging = 1;
  for (const screen_step& step : steps) {
    switch (step.kind) {
      case step_kind::latest:
        if (deferred)
          page_print_latest(step.text, step.value, &count, &paging);
        else
          page_print(step.text, step.value, &count, &paging);
        break;
      case step_kind::printf:
        console_printf("%s", step.text.c_str());
        break;
      case step_kind::plain:
        plain_write(step.text);
        break;
      case step_kind::cursor:
        console_set_cursor(3, step.value);
        break;
      case step_kind::clock:
        set_clock_ms(step.value);
        break;
      case step_kind::poll:
        key_waiting();
        break;
      case step_kind::key_wait: {
        // A keyboard with no key yet: the wait draws, then times out.
        int fds[2];
        // The write end stays open while waiting: an empty pipe then means no key yet, whereas a
        // closed one would read as the end of input.
        EXPECT_EQ(pipe(fds), 0);
        const int saved = dup(STDIN_FILENO);
        dup2(fds[0], STDIN_FILENO);
        keyboard_use_stdin();
        // The test clock stands: the wait's tick passes as it begins to
        // wait (after its draw), and the clock is set back after it.
        const int64_t at = monotonic_ns();
        // The hook moves the clock by 110 ms while wait_key idles, so the wait expires without
        // real time passing and returns -1.
        keyboard_set_idle_hook([] { advance_test_clock(110'000'000); });
        EXPECT_EQ(wait_key(1), -1);
        keyboard_set_idle_hook(nullptr);
        // Setting the clock back keeps later steps on the times their case lists.
        set_test_clock(at);
        dup2(saved, STDIN_FILENO);
        close(saved);
        close(fds[0]);
        close(fds[1]);
        keyboard_use_script("");
        break;
      }
      case step_kind::flush:
        console_flush();
        break;
      case step_kind::end:
        screen_control(2);
        break;
    }
    // The drawing is not cleared between steps, so an entry holds the output so far; a draw made
    // one step early or late shows up as a difference.
    shown.push_back(drawing);
  }
  std::string model;
  for (int row = 0; row < screen_rows; ++row)
    for (int column = 0; column < screen_columns; ++column) {
      const console_cell cell = console_cell_at(row, column);
      // Character and attribute are stored alternately, so a difference in colour alone also fails
      // the comparison.
      model += static_cast<char>(cell.character);
      model += static_cast<char>(cell.attribute);
    }
  model += std::to_string(console_cursor_row()) + "," + std::to_string(console_cursor_column()) +
           "," + std::to_string(text_attribute);
  shown.push_back(model);
  // Both sinks are locals of this function and must be detached before it returns.
  console_capture_drawing(nullptr);
  console_capture(nullptr);
  release_test_clock();
  return shown;
}

// The progress line of a walk at a given count.
std::string progress_at(int directories, int files) {
  char line[96];
  // The fixed widths make successive lines cover each other fully: 21 + 5 + 5 + 15 + 5 + 1 = 52
  // visible characters, as long as the numbers have at most five digits.
  std::snprintf(line, sizeof line, "\rDirectories scanned: %5d     Files scanned: %5d ",
                directories, files);
  return line;
}

std::vector<screen_step> progress_run(int from, int to, int colour) {
  std::vector<screen_step> steps;
  // The range excludes to, so progress_run(50, 51, 7) yields a single step.
  for (int n = from; n < to; ++n)
    steps.push_back({step_kind::latest, progress_at(n, n * 3), colour});
  return steps;
}

std::vector<screen_step> joined(std::vector<std::vector<screen_step>> parts) {
  std::vector<screen_step> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct deferral_case {
  const char* name;
  std::vector<screen_step> steps;
};

TEST_F(Console, ADeferredTextShowsExactlyWhatWritingItEachTimeShows) {
  // In the first case the line for 500 arrives when a draw is already due, so it must be drawn
  // itself, and not be skipped in favour of 599. The shorter text leaves "Donectories scanned:
  // 12345678". In the wrapping case 80 digits fill row 3 and move the cursor to row 4, so "\rnext"
  // starts there and must not replace them.
  const std::vector<deferral_case> cases = {
      {"drawn when a poll finds a draw due",
       joined({progress_run(0, 500, 7),
               {{step_kind::poll}, {step_kind::clock, "", 1040}},
               progress_run(500, 600, 10),
               {{step_kind::poll}, {step_kind::clock, "", 1100}},
               {{step_kind::poll}}})},
      {"drawn when the text itself finds a draw due", joined({progress_run(0, 10, 7),
                                                              {{step_kind::clock, "", 1040}},
                                                              progress_run(10, 11, 7),
                                                              progress_run(11, 20, 10)})},
      {"other output comes after it", joined({progress_run(0, 50, 10),
                                              {{step_kind::printf, "\nDone.\n"}},
                                              progress_run(50, 51, 7),
                                              {{step_kind::plain, "x"}},
                                              progress_run(51, 52, 7),
                                              {{step_kind::flush}}})},
      {"console output in the colour the text set",
       joined({progress_run(0, 5, 10), {{step_kind::printf, "after"}, {step_kind::flush}}})},
      {"a cursor move after it", joined({progress_run(0, 5, 7),
                                         {{step_kind::cursor, "", 60}},
                                         progress_run(5, 9, 10),
                                         {{step_kind::flush}}})},
      {"a key wait draws it", joined({progress_run(0, 30, 7), {{step_kind::key_wait}}})},
      {"the end of the screen draws it", joined({progress_run(0, 30, 10), {{step_kind::end}}})},
      {"a shorter text leaves the longer one's tail",
       {{step_kind::latest, "\rDirectories scanned: 12345678", 7},
        {step_kind::latest, "\rDone", 10},
        {step_kind::flush}}},
      {"a text without a carriage return goes on after the pending one",
       {{step_kind::latest, "\rabc", 7}, {step_kind::latest, "def", 10}, {step_kind::flush}}},
      {"texts that wrap or scroll",
       {{step_kind::cursor, "", 70},
        {step_kind::latest,
         "\r0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789",
         7},
        {step_kind::latest, "\rnext", 10},
        {step_kind::latest, "\ttab\b\f", 10},
        {step_kind::latest, "\rlast", 7},
        {step_kind::flush}}},
      {"line feeds and a bell are written at once",
       {{step_kind::latest, "\rone\n", 7}, {step_kind::latest, "\rtwo\a", 10}, {step_kind::flush}}},
  };
  for (const deferral_case& c : cases) {
    const std::vector<std::string> written = run_session(c.steps, false);
    const std::vector<std::string> deferred = run_session(c.steps, true);
    // The loop below indexes both lists, so unequal lengths must end the test here. The last entry
    // is the model, not a step.
    ASSERT_EQ(written.size(), deferred.size()) << c.name;
    for (size_t i = 0; i < written.size(); ++i)
      EXPECT_EQ(deferred[i], written[i]) << c.name << ", after step " << i;
  }
}

TEST_F(Console, TheLatestProgressLineAndTheOutputAfterItLandInPlace) {
  set_clock_ms(1000);
  start_screen("");
  int16_t count = 0, paging = 1;
  for (int n = 1; n <= 200; ++n)
    EXPECT_EQ(page_print_latest(progress_at(n, 2 * n), n < 100 ? 7 : 10, &count, &paging), 0);
  // The pending line has to be written before this text, or its line feed would leave row 0
  // without the final counts.
  page_print("\nend\n", 7, &count, &paging);
  EXPECT_EQ(row_text(0, 0, 53), "Directories scanned:   200     Files scanned:   400  ");
  EXPECT_EQ(console_cell_at(0, 0).attribute, 0x1A);
  EXPECT_EQ(console_cell_at(0, 51).attribute, 0x1A);
  // The progress line is 52 characters long, so column 51 is its last cell and column 52 still has
  // the attribute of the screen start.
  EXPECT_EQ(console_cell_at(0, 52).attribute, 0x1F);
  EXPECT_EQ(row_text(1, 0, 3), "end");
  // The 200 progress lines contain no line feed and add nothing; the two come from the closing
  // text.
  EXPECT_EQ(count, 2);
  expect_cursor(2, 0);
}

TEST_F(Console, ADeferredTextInPlainModeIsWrittenAtOnce) {
  int16_t count = 0, paging = 1;
  page_print_latest("\rDirectories scanned:     1", 10, &count, &paging);
  // The first text must be there before the second is given: in plain mode nothing is held back or
  // replaced.
  EXPECT_EQ(captured, "\rDirectories scanned:     1");
  page_print_latest("\rDirectories scanned:     2", 10, &count, &paging);
  EXPECT_EQ(captured, "\rDirectories scanned:     1\rDirectories scanned:     2");
}

}  // namespace
