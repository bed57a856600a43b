/*
 * Runs the text helpers over tables of inputs and expected results, one loop per helper, so a new
 * case is usually just a new table row. The in-place helpers work on copies of a row's input,
 * which leaves the table intact. The formatting tests are built around the point where a text
 * outgrows the buffer's own 512 bytes, and reach the va_list interface through a small variadic
 * wrapper. No test depends on another.
 */
#include "text.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace {

// byte is an int so that values above 0x7F can be listed as they are and a failure prints a
// number, not a raw character.
struct character_case {
  int byte;
  bool whitespace;
  bool letter;
  bool digit;
};

TEST(TextClasses, EveryByteHasItsDocumentedClass) {
  // The rows sit on both sides of each range: 0x08 and 0x0E around the control whitespace, '@' and
  // '[' around A to Z, '/' and ':' around the digits. 0x85 and 0xA0 are blanks in Latin-1 but must
  // not count here.
  const std::vector<character_case> cases = {
      {' ', true, false, false},   {'\t', true, false, false},  {'\n', true, false, false},
      {'\v', true, false, false},  {'\f', true, false, false},  {'\r', true, false, false},
      {0x08, false, false, false}, {0x0E, false, false, false}, {0x00, false, false, false},
      {'A', false, true, false},   {'Z', false, true, false},   {'a', false, true, false},
      {'z', false, true, false},   {'@', false, false, false},  {'[', false, false, false},
      {'`', false, false, false},  {'{', false, false, false},  {'0', false, false, true},
      {'9', false, false, true},   {'/', false, false, false},  {':', false, false, false},
      {0x7F, false, false, false}, {0x80, false, false, false}, {0x85, false, false, false},
      {0xA0, false, false, false}, {0xE1, false, false, false}, {0xFF, false, false, false},
  };
  for (const auto& c : cases) {
    // Where char is signed, 0xA0 arrives as -96, so the classes must hold for negative values too.
    char ch = static_cast<char>(c.byte);
    EXPECT_EQ(is_whitespace(ch), c.whitespace) << "byte " << c.byte;
    EXPECT_EQ(is_letter(ch), c.letter) << "byte " << c.byte;
    EXPECT_EQ(is_digit(ch), c.digit) << "byte " << c.byte;
  }
}

TEST(TextIsBlank, EmptyAndWhitespaceOnlyAreBlank) {
  // The NUL row gives its length explicitly; built from the bare literal it would be an empty
  // string and count as blank.
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 1},     {" ", 1}, {" \t\r\n\v\f", 1},        {"  x ", 0},
      {"\xA0", 0}, {"#", 0}, {std::string("\0", 1), 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(is_blank(text), expected) << text;
}

struct trim_case {
  std::string input;
  std::string left;
  std::string right;
  std::string both;
};

TEST(TextTrim, RemovesWhitespaceAtOneOrBothEnds) {
  const std::vector<trim_case> cases = {
      {"", "", "", ""},
      {"  ", "", "", ""},
      {"abc", "abc", "abc", "abc"},
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\t\r\n***[Data]\r\n", "***[Data]\r\n", "\t\r\n***[Data]", "***[Data]"},
      {"\v\fx\v\f", "x\v\f", "\v\fx", "x"},
      {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
  };
  for (const auto& c : cases) {
    // Each trim changes its argument, so each one starts from a fresh copy.
    std::string left = c.input, right = c.input, both = c.input;
    EXPECT_EQ(trim_left(left), c.left);
    EXPECT_EQ(trim_right(right), c.right);
    EXPECT_EQ(trim(both), c.both);
  }
}

TEST(TextTrim, ReturnsTheSameString) {
  // Addresses are compared because equal text would not prove that the caller's own string came
  // back.
  std::string text = " x ";
  EXPECT_EQ(&trim_left(text), &text);
  EXPECT_EQ(&trim_right(text), &text);
  EXPECT_EQ(&trim(text), &text);
}

TEST(TextShiftLeft, DropsLeadingCharactersAndKeepsTheLength) {
  // A shift past the end leaves only blanks ("ab" by 3 gives two), and a negative one changes
  // nothing.
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"***[Data]", 3, "[Data]   "},
      {"[D]SYS:PUBLIC", 3, "SYS:PUBLIC   "},
      {"abcdef", 1, "bcdef "},
      {"abcdef", 0, "abcdef"},
      {"ab", 3, "  "},
      {"abc", 3, "   "},
      {"", 3, ""},
      {"abc", -1, "abc"},
  };
  for (const auto& [input, n, expected] : cases) {
    std::string text = input;
    EXPECT_EQ(shift_left(text, n), expected) << input << " by " << n;
  }
}

struct replace_case {
  std::string input;
  std::string search;
  std::string replacement;
  bool replaced;
  std::string expected;
};

TEST(TextReplaceAll, ReplacesLeftToRightWithoutCase) {
  // Matches do not overlap and inserted text is not searched again: in "aaa" the match at 0 leaves
  // one 'a', giving "ba", and "a" to "aa" still ends.
  const std::vector<replace_case> cases = {
      {"a/b/c", "/", "\\", true, "a\\b\\c"},
      {"abc", "/", "\\", false, "abc"},
      {"", "/", "\\", false, ""},
      {"/", "/", "\\", true, "\\"},
      {"XaXA", "a", "b", true, "XbXb"},
      {"Hello HELLO hello", "hello", "bye", true, "bye bye bye"},
      {"aaa", "aa", "b", true, "ba"},
      {"aXa", "a", "aa", true, "aaXaa"},
      {"path", "path", "", true, ""},
      {"\xC4/\xE4", "\xC4", "x", true, "x/\xE4"},
  };
  for (const auto& c : cases) {
    std::string text = c.input;
    EXPECT_EQ(replace_all(text, c.search, c.replacement), c.replaced) << c.input;
    EXPECT_EQ(text, c.expected) << c.input;
  }
}

TEST(TextReplaceAll, EmptySearchChangesNothing) {
  // The header forbids an empty search; this holds the call to ending with false and the text
  // unchanged.
  std::string text = "abc";
  EXPECT_FALSE(replace_all(text, "", "x"));
  EXPECT_EQ(text, "abc");
}

TEST(TextCase, AsciiLettersOnly) {
  EXPECT_EQ(to_upper_ascii("sys:Public\\n\xE4me 9"), "SYS:PUBLIC\\N\xE4ME 9");
  // '@' (0x40) and '`' (0x60) differ only in bit 0x20, just as 'A' and 'a' do, so folding by that
  // bit alone would wrongly match them.
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"Supervisor", "SUPERVISOR", true},
      {"[public]", "[Public]", true},
      {"abc", "abcd", false},
      {"", "", true},
      {"\xE4", "\xC4", false},
      {"a@", "A`", false},
  };
  for (const auto& [a, b, equal] : cases) EXPECT_EQ(equals_ignore_case(a, b), equal) << a;
}

// The formatter keeps a short text in its own storage and a long one in a
// string: the texts on both sides of that border come out whole.
TEST(TextFormat, TextsOfEveryLengthComeOutWhole) {
  for (std::size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 5000u}) {
    const std::string body(length, 'x');
    EXPECT_EQ(format_text("<%s>%d", body.c_str(), 7), "<" + body + ">7") << length;
  }
}

// vformat does not end the list it is given, so the start and end are paired here. The view is
// copied out because the next vformat invalidates it, and "(failed)" keeps an encoding error apart
// from a text that is rightly empty.
__attribute__((format(printf, 2, 3))) std::string formatted_by_buffer(format_buffer& buffer,
                                                                      const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const bool done = buffer.vformat(format, arguments);
  va_end(arguments);
  return done ? std::string(buffer.view()) : std::string("(failed)");
}

TEST(TextFormat, ABufferUsedAgainHoldsOnlyTheLatestText) {
  format_buffer buffer;
  const std::string long_text(700, 'p');
  // This text is 702 characters and goes to the owned string. view() prefers that string while it
  // is not empty, so the short text that follows shows up only if vformat empties it first.
  EXPECT_EQ(formatted_by_buffer(buffer, "[%s]", long_text.c_str()), "[" + long_text + "]");
  EXPECT_EQ(formatted_by_buffer(buffer, "%s line %ld", "short", 12L), "short line 12");
  EXPECT_EQ(formatted_by_buffer(buffer, "%s", ""), "");
  EXPECT_TRUE(buffer.view().empty());
}

}  // namespace
