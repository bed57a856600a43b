/*
 * Runs input_field and input_line on scripted keys and checks the return value, the text handed
 * back and the exact characters sent to the console. The fixture captures console output in a
 * string, and the tables feed one key script per row, so a new behaviour usually needs just a new
 * row. The keyboard and console are shared global state, which is why keys, captured text and
 * screen are set up again before each case that depends on them. Two further tests look at the
 * cells of the screen model instead of the captured text.
 */
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "keyboard.h"

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_reset();
    console_capture(&shown_);
  }
  void TearDown() override {
    // The console holds a pointer to shown_, which dies with the fixture, so the capture has to be
    // detached here.
    console_capture(nullptr);
    console_reset();
    // An empty script drops unread keys and a pending abort, and keeps later reads away from the
    // real standard input.
    keyboard_use_script("");
  }
  std::string shown_;
};

struct field_case {
  const char* what;
  // Quoted text is a literal, letters between exclamation marks are switches, the rest are mask
  // positions; blanks between these parts count for nothing.
  const char* template_text;
  // A std::string, because an extended key is a zero byte followed by its scan code, and a plain C
  // string would end at that zero. Rows with such keys therefore pass their length, 6 for two
  // extended keys, one letter and Enter.
  std::string keys;
  // 0 for an accepted field, 1 for a cancelled one, 2 for a template error.
  int value;
  std::string result;
  std::string shown;
};

// The string passed as shown must be the one the fixture gave to console_capture, otherwise the
// output comparison sees nothing of the field's echo.
void run_field_cases(const field_case* begin, const field_case* end, std::string& shown) {
  for (const field_case* c = begin; c != end; ++c) {
    shown.clear();
    keyboard_use_script(c->keys);
    // A leftover value proves that input_field replaces the result even when it cancels or fails,
    // where the rows expect an empty string.
    std::string result = "stale";
    // This call also fills result and shown, so it must precede the two checks below. EXPECT
    // rather than ASSERT lets the remaining rows run after a failure.
    EXPECT_EQ(input_field(result, c->template_text), c->value) << c->what;
    EXPECT_EQ(result, c->result) << c->what;
    EXPECT_EQ(shown, c->shown) << c->what;
  }
}

TEST_F(InputTest, FieldEnterEscAndSwitches) {
  // Some key strings are split because a hex escape would swallow a following a or b as another
  // digit. Under P each accepted key echoes as a blank: "secret 1" adds eight blanks to the one
  // that ends the prompt, while "a-b!" adds two, since X refuses the dash and the exclamation
  // mark.
  const field_case cases[] = {
      {"two positions filled", "XX", "ab\r", 0, "ab", "ab"},
      {"early Enter", "XX", "a\r", 0, "a", "a"},
      {"R off ignores early Enter", "!R! XX", "a\rb\r", 0, "ab", "ab"},
      {"ESC cancels", "XX", "a\x1b", 1, "", "a"},
      {"E off ignores ESC", "!E! XX",
       "\x1b"
       "a\x1b"
       "b\r",
       0, "ab", "ab"},
      {"literal and upper case", "'Name: ' !U! AAA", "xyz\r", 0, "XYZ", "Name: XYZ"},
      {"copied literal", "!C! 'Name: ' !U! AAA", "xyz\r", 0, "Name: XYZ", "Name: XYZ"},
      {"double-quoted literal", "\"Id \" X", "7\r", 0, "7", "Id 7"},
      {"empty directive", "!! X", "q\r", 0, "q", "q"},
      {"a letter twice cancels", "!UU! A", "b\r", 0, "b", "b"},
      {"L switch", "!L! AA", "Bc\r", 0, "bc", "bc"},
      {"M then L", "!ML! AA", "ab\r", 0, "ab", "ab"},
      {"L then U", "!UL! A", "b\r", 0, "B", "B"},
      {"M switch", "!M! AAAA", "ab c\r", 0, "Ab C", "Ab C"},
      {"P switch", "!P! XX", "ab\r", 0, "ab", "  "},
      {"complete field ignores keys", "X", "abc\r", 0, "a", "a"},
      {"extended keys never enter", "XX",
       std::string("\0\x48"
                   "a\0\x3b\r",
                   6),
       0, "a", "a"},
      {"ZAP prompt", "'Enter ZAP mode password: ' !UP! XXXXXXXXXX", "secret 1\r", 0, "SECRET 1",
       "Enter ZAP mode password:         "},
      {"ZAP prompt full", "'Enter ZAP mode password: ' !UP! XXXXXXXXXX", "abcdefghijkl\r", 0,
       "ABCDEFGHIJ", "Enter ZAP mode password:           "},
      {"ZAP prompt refuses punctuation", "'Enter ZAP mode password: ' !UP! XXXXXXXXXX", "a-b!\r", 0,
       "AB", "Enter ZAP mode password:   "},
      {"ZAP prompt ESC", "'Enter ZAP mode password: ' !UP! XXXXXXXXXX", "ab\x1b", 1, "",
       "Enter ZAP mode password:   "},
  };
  run_field_cases(std::begin(cases), std::end(cases), shown_);
}

TEST_F(InputTest, FieldMasks) {
  // A refused key is neither echoed nor stored, and the same position waits for the next one: "#"
  // passes over a and + and takes 5. Case switches act before a set is compared, so y fits <YN>
  // under U but not without it.
  const field_case cases[] = {
      {"#", "#", "a+5\r", 0, "5", "5"},
      {"9 plus", "9", "a+\r", 0, "+", "+"},
      {"9 dot", "9", "a.\r", 0, ".", "."},
      {"%", "%", "a \r", 0, " ", " "},
      {"A", "A", "1-b\r", 0, "b", "b"},
      {"L", "L", "1B\r", 0, "b", "b"},
      {"U", "U", "b\r", 0, "B", "B"},
      {"M at the start", "M", "b\r", 0, "B", "B"},
      {"M inside a word", "MM", "AB\r", 0, "Ab", "Ab"},
      {"M after a blank", "XM", " b\r", 0, " B", " B"},
      {"M after a slash", "*M", "/b\r", 0, "/B", "/B"},
      {"M after an underscore", "*M", "_x\r", 0, "_X", "_X"},
      {"M after a digit", "*M", "1X\r", 0, "1x", "1x"},
      {"X", "X", "-a\r", 0, "a", "a"},
      {"X digit", "X", "5\r", 0, "5", "5"},
      {"P echoes a blank", "XPX", "abc\r", 0, "abc", "a c"},
      {"H", "H", "gF\r", 0, "F", "F"},
      {"D", "D", "a/\r", 0, "/", "/"},
      {"T", "T", "a(\r", 0, "(", "("},
      {"Y", "Y", "an\r", 0, "n", "n"},
      {"*", "*", "\x01~\r", 0, "~", "~"},
      {"?", "?", "\x01\r", 0, "\x01", "\x01"},
      {"F", "F", "*?;,=+<>|/[]\"a\r", 0, "a", "a"},
      {"W", "W", ";,=+<>|/[]\"*\r", 0, "*", "*"},
      {"W question mark", "W", "?\r", 0, "?", "?"},
      {"bytes above 0x7F are no letters", "A", "\x81z\r", 0, "z", "z"},
      {"set", "<YN>", "ayN\r", 0, "N", "N"},
      {"set with upper case", "!U! <YN>", "y\r", 0, "Y", "Y"},
      {"excluded set", "[abc]", "bd\r", 0, "d", "d"},
      {"set then position", "<ab>#", "b7\r", 0, "b7", "b7"},
  };
  run_field_cases(std::begin(cases), std::end(cases), shown_);
}

TEST_F(InputTest, FieldTemplateErrors) {
  // The template is interpreted as the keys arrive, so an error shows up only when its part is
  // reached. "X 'abc" first takes 1 and prints abc, then returns 2; the echo stays on screen but
  // the result is emptied.
  const field_case cases[] = {
      {"literal without its closing quote", "X 'abc", "1", 2, "", "1abc"},
      {"literal first", "'abc", "", 2, "", "abc"},
      {"unknown mask character", "Q", "a", 2, "", ""},
      {"unknown mask after a position", "XQ", "ab", 2, "", "a"},
      {"unknown directive letter", "!Z! X", "", 2, "", ""},
      {"directive without its end", "!U X", "", 2, "", ""},
      {"set without its end", "<YN", "Y", 2, "", ""},
      {"excluded set without its end", "X[a", "1b", 2, "", "1"},
  };
  run_field_cases(std::begin(cases), std::end(cases), shown_);
}

TEST_F(InputTest, FieldBackspace) {
  // Backspace returns to the previous position and takes back the literals and switches passed
  // since. In "X !U! X" the keys a, Backspace, b, c give bC, because b is again read before U
  // applies. A filled field still waits for Enter, which is why its last character can be erased.
  const field_case cases[] = {
      {"erases the literal and the character before it", "X'-'X", "1\b78\r", 0, "78",
       "1-\b \b\b \b7-8"},
      {"at the first position", "XX", "\bab\r", 0, "ab", "ab"},
      {"over a copied literal before the first position", "!C! 'id:' X", "\b\bz\r", 0, "id:z",
       "id:z"},
      {"stops at the copied literal", "!C! 'id:' X", "q\b\bw\r", 0, "id:w", "id:q\b \bw"},
      {"clears the complete mark", "X", "a\bb\r", 0, "b", "a\b \bb"},
      {"undoes a directive", "X !U! X", "a\bbc\r", 0, "bC", "a\b \bbC"},
      {"returns to a set", "<ab>X", "a1\b\bb\r", 0, "b", "a1\b \b\b \bb"},
      {"copied literal between positions", "X !C! '-' X", "1\b2\r", 0, "2-", "1-\b \b\b \b2-"},
      {"after the end of a copied literal", "X !C! '-'", "1\b2\r", 0, "2-", "1-\b \b\b \b2-"},
  };
  run_field_cases(std::begin(cases), std::end(cases), shown_);
}

TEST_F(InputTest, FieldGivesUpWhenKeysRunOutAndEnterIsRefused) {
  // Without R the field would wait for ever on the Enter of ended input.
  keyboard_use_script("a");
  std::string result;
  // The result is the same as for ESC: 1, and the a already typed is discarded.
  EXPECT_EQ(input_field(result, "!R! XX"), 1);
  EXPECT_EQ(result, "");
}

TEST_F(InputTest, FieldEchoReachesTheScreenModel) {
  keyboard_use_script("ab\r");
  std::string result;
  ASSERT_EQ(input_field(result, "'>' XX"), 0);
  EXPECT_EQ(console_cell_at(0, 0).character, '>');
  EXPECT_EQ(console_cell_at(0, 1).character, 'a');
  EXPECT_EQ(console_cell_at(0, 2).character, 'b');
  // Columns count from zero, so three echoed characters leave the cursor in column 3.
  EXPECT_EQ(console_cursor_column(), 3);
}

// --- input_line ----------------------------------------------------------------------

struct line_case {
  const char* what;
  std::string preset;
  // Counts one place beyond the text: size 4 holds three characters, and a preset of four is
  // refused with -1 before anything is shown.
  std::size_t size;
  // Bits that combine: 1 clears the preset text, 2 turns the echo off, 4 echoes the mask
  // character, 8 converts to upper case. With 2 and 4 together nothing is echoed.
  uint16_t flags;
  // Without a prompt the preset text is not shown either, though it stays in the buffer.
  const char* prompt;
  std::string keys;
  int value;
  // ESC returns 1 but keeps what was typed, unlike input_field, which empties its result.
  std::string buffer;
  std::string shown;
};

TEST_F(InputTest, LineCases) {
  const line_case cases[] = {
      {"size 4 takes three characters", "", 4, 1, "P: ", "abcde\r", 0, "abc", "P: abc\n"},
      {"mask echo", "", 256, 1 | 4, "UserPassword: ", "se\r", 0, "se", "UserPassword: **\n"},
      {"no echo", "", 256, 1 | 2, "P: ", "ab\r", 0, "ab", "P: \n"},
      {"no echo wins over the mask", "", 256, 2 | 4, "P: ", "ab\r", 0, "ab", "P: \n"},
      {"upper case", "", 256, 8, "P: ", "aB1\r", 0, "AB1", "P: AB1\n"},
      {"backspace on an empty buffer", "", 256, 1, "P: ", "\bx\b\b\r", 0, "", "P: x\b \b\n"},
      {"backspace with the mask", "", 256, 4, "P: ", "xy\bz\r", 0, "xz", "P: **\b \b*\n"},
      {"ESC", "", 256, 1, "P: ", "ab\x1b", 1, "ab", "P: ab\n"},
      {"extended keys ignored", "", 256, 1, "P: ",
       std::string("\0\x48"
                   "a\0\x53\r",
                   6),
       0, "a", "P: a\n"},
      {"controls and upper bytes ignored", "", 256, 1, "P: ", "\x01\x7f\x81\ta\r", 0, "a",
       "P: a\n"},
      {"preset text shown after the prompt", "ab", 10, 0, "P: ", "c\r", 0, "abc", "P: abc\n"},
      {"preset text cleared by flag 1", "ab", 10, 1, "P: ", "c\r", 0, "c", "P: c\n"},
      {"preset text too long", "abcd", 4, 0, "P: ", "", -1, "abcd", ""},
      {"preset text that just fits", "abc", 4, 0, "P: ", "d\r", 0, "abc", "P: abc\n"},
      {"no prompt", "ab", 10, 0, nullptr, "c\r", 0, "abc", "c\n"},
      {"prompt with a percent sign", "", 10, 1, "100%s ", "\r", 0, "", "100%s \n"},
      {"ends at the end of input", "", 10, 1, "P: ", "xy", 0, "xy", "P: xy\n"},
  };
  // Debug mode may change how the text is written but not the text itself, so each row must give
  // the same output in both modes.
  for (bool debug : {false, true}) {
    for (const auto& c : cases) {
      console_reset();
      console_set_debug(debug);
      shown_.clear();
      keyboard_use_script(c.keys);
      std::string buffer = c.preset;
      EXPECT_EQ(input_line(buffer, c.size, c.flags, c.prompt, '*'), c.value) << c.what;
      EXPECT_EQ(buffer, c.buffer) << c.what;
      EXPECT_EQ(shown_, c.shown) << c.what << (debug ? " (debug)" : "");
    }
  }
}

TEST_F(InputTest, LineOutputUsesTheTextAttributeUnlessDebug) {
  text_attribute = 0x1E;
  keyboard_use_script("k\r");
  std::string buffer;
  ASSERT_EQ(input_line(buffer, 8, 1, "Q", '*'), 0);
  EXPECT_EQ(console_cell_at(0, 0).character, 'Q');
  EXPECT_EQ(console_cell_at(0, 0).attribute, 0x1E);
  EXPECT_EQ(console_cell_at(0, 1).character, 'k');
  EXPECT_EQ(console_cell_at(0, 1).attribute, 0x1E);

  console_reset();
  console_set_debug(true);
  // Set again after the reset, so that the 0x07 expected below shows plain output ignoring this
  // attribute.
  text_attribute = 0x1E;
  keyboard_use_script("k\r");
  // The buffer still holds k from the first half; flag 1 clears it.
  ASSERT_EQ(input_line(buffer, 8, 1, "Q", '*'), 0);
  // Plain output keeps the attributes of the cells it covers.
  EXPECT_EQ(console_cell_at(0, 0).character, 'Q');
  EXPECT_EQ(console_cell_at(0, 0).attribute, 0x07);
}

}  // namespace
