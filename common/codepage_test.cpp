/*
 * Checks the code page conversions in both directions, the refusals of text that has no code page
 * form, and the escaping of controls for messages. The round trips run over the table's bytes, but
 * they would still pass if two table entries were swapped, because the way back is derived from
 * the same table; the fixed pairs of byte and UTF-8 text catch that. Expected texts are spelled as
 * byte escapes, so they do not depend on how the source is encoded. The tests share no fixture and
 * can run in any order.
 */
#include "codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs without glyphs, because the control glyphs have no way back and would be refused.
TEST(Codepage, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string back;
  ASSERT_TRUE(utf8_to_cp437(cp437_to_utf8(all), back));
  EXPECT_EQ(back, all);
}

// Takes the upper bytes one at a time, so that a failure names the byte at fault.
TEST(Codepage, UpperBytesAreDistinctCharacters) {
  // A duplicate in the table would make two bytes read back as one.
  for (int b = 0x80; b < 256; ++b) {
    std::string back;
    const std::string text = cp437_to_utf8(std::string(1, static_cast<char>(b)));
    ASSERT_TRUE(utf8_to_cp437(text, back)) << b;
    EXPECT_EQ(back, std::string(1, static_cast<char>(b))) << b;
  }
}

struct known_letter {
  unsigned char byte;
  const char* utf8;
};

TEST(Codepage, KnownLetters) {
  const known_letter cases[] = {
      {0x80, "\xC3\x87"},      // Ç
      {0x81, "\xC3\xBC"},      // ü
      {0x8E, "\xC3\x84"},      // Ä
      {0x9E, "\xE2\x82\xA7"},  // ₧
      {0xB3, "\xE2\x94\x82"},  // │
      {0xC9, "\xE2\x95\x94"},  // ╔
      {0xCD, "\xE2\x95\x90"},  // ═
      {0xDB, "\xE2\x96\x88"},  // █
      {0xE1, "\xC3\x9F"},      // ß
      {0xE3, "\xCF\x80"},      // π
      {0xFE, "\xE2\x96\xA0"},  // ■
      {0xFF, "\xC2\xA0"},      // no-break space
  };
  for (const auto& c : cases) {
    const std::string byte(1, static_cast<char>(c.byte));
    // Each pair is checked in both directions, so a wrong table entry shows up even where the
    // round trip agrees with itself.
    EXPECT_EQ(cp437_to_utf8(byte), c.utf8) << int(c.byte);
    std::string back;
    EXPECT_TRUE(utf8_to_cp437(c.utf8, back)) << int(c.byte);
    EXPECT_EQ(back, byte) << int(c.byte);
  }
}

TEST(Codepage, ControlsPassOrBecomeGlyphs) {
  const std::string controls("A\x01\x0D\x1B\x7F", 5);
  EXPECT_EQ(cp437_to_utf8(controls), controls);
  EXPECT_EQ(cp437_to_utf8(controls, true),
            "A"
            "\xE2\x98\xBA"    // ☺
            "\xE2\x99\xAA"    // ♪
            "\xE2\x86\x90"    // ←
            "\xE2\x8C\x82");  // ⌂
  // The string is built by count because a literal holding only NUL would convert to an empty
  // string.
  EXPECT_EQ(cp437_to_utf8(std::string(1, '\0'), true), " ");
}

TEST(Codepage, TerminalTextShowsEveryByteAsItsCharacterOrGlyph) {
  struct terminal_case {
    const char* what;
    // A std::string with an explicit length, since one case contains a NUL that has to reach the
    // function; a plain C string would end there.
    std::string bytes;
    std::string shown;
  };
  const terminal_case cases[] = {
      {"printable ASCII stays", "SYS:PUBLIC [ RWCE F ]", "SYS:PUBLIC [ RWCE F ]"},
      {"line end, carriage return, tab, backspace and bell stay", "a\n\r\t\b\a", "a\n\r\t\b\a"},
      // ESC ] 2 ; ... BEL would set the terminal's title: only glyphs remain
      // of the ESC, the bell stays a bell (the console drops it).
      {"an escape sequence becomes its glyphs", "\x1b]2;X\a",
       "\xE2\x86\x90"
       "]2;X\a"},
      {"other control bytes and 0x7F become glyphs", std::string("\x01\x0b\x0c\x7f\x00", 5),
       "\xE2\x98\xBA"  // ☺
       "\xE2\x99\x82"  // ♂
       "\xE2\x99\x80"  // ♀
       "\xE2\x8C\x82"  // ⌂
       " "},           // NUL shows as a blank cell
      {"code page 437 letters become their characters", "B\x81RO \x9b", "B\xC3\xBCRO \xC2\xA2"},
  };
  for (const terminal_case& c : cases)
    EXPECT_EQ(cp437_to_terminal_text(c.bytes), c.shown) << c.what;
}

TEST(Codepage, RefusalNamesTheCharacterOrTheByte) {
  struct refusal_case {
    std::string text;
    bool invalid;
    unsigned char byte;
    char32_t character;
    std::string converted_before;  // what out holds of the text before it
  };
  // C2 9B is well-formed UTF-8, so it is refused as a character the page lacks, not as an invalid
  // byte. The literal with FF is split because the c and d after it are hex digits and would be
  // read as part of the escape.
  const refusal_case cases[] = {
      {"M\xC3\xBCller\xE2\x82\xAC", false, 0, 0x20AC, "M\x81ller"},
      {"a\xF0\x9F\x98\x80", false, 0, 0x1F600, "a"},
      {"\xC2\x9B", false, 0, 0x9B, ""},  // a C1 control is no character of the page
      {"ab\xFF"
       "cd",
       true, 0xFF, 0, "ab"},
      {"x\xC3", true, 0xC3, 0, "x"},
  };
  for (const refusal_case& c : cases) {
    std::string out;
    utf8_refusal refusal;
    EXPECT_FALSE(utf8_to_cp437(c.text, out, refusal)) << c.text;
    EXPECT_EQ(refusal.invalid, c.invalid) << c.text;
    EXPECT_EQ(refusal.byte, c.byte) << c.text;
    EXPECT_EQ(refusal.character, c.character) << c.text;
    // The header leaves out unspecified after a refusal; this holds the function to keeping the
    // text converted before the offending character.
    EXPECT_EQ(out, c.converted_before) << c.text;
  }
  std::string out;
  utf8_refusal refusal;
  EXPECT_TRUE(utf8_to_cp437("B\xC3\xBCRO", out, refusal));
  EXPECT_EQ(out, "B\x81RO");
}

TEST(Codepage, EscapedTextKeepsCharactersAndShowsControlsAsHex) {
  struct escape_case {
    std::string text;
    std::string escaped;
  };
  // The case with NUL gives its length of 8, or the text would stop after three characters. In the
  // last but one case C3 is followed by a blank, so FF and C3 are two separate malformed bytes and
  // the blank survives.
  const escape_case cases[] = {
      {"unknown command \"M\xC3\xBCller\"", "unknown command \"M\xC3\xBCller\""},
      {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
      {"\x1b]2;title\x07", "\\x1b]2;title\\x07"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"C1 \xC2\x9B"
       "31m",
       "C1 \\xc2\\x9b31m"},                        // CSI as one character
      {"bad \xFF\xC3 end", "bad \\xff\\xc3 end"},  // not UTF-8
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
  };
  for (const escape_case& c : cases) EXPECT_EQ(escape_controls(c.text), c.escaped) << c.text;
}

TEST(Codepage, RefusesCharactersOutsideTheCodePage) {
  const char* cases[] = {
      "\xE2\x82\xAC",      // €
      "\xC5\x93",          // œ
      "\xF0\x9F\x98\x80",  // an emoji
      "\xE2\x98\xBA",      // ☺ is only a screen picture of 0x01
  };
  for (const char* text : cases) {
    std::string out;
    std::string bad;
    // Text on both sides shows that exactly the offending character is reported, without its
    // neighbours.
    const std::string whole = std::string("ab") + text + "cd";
    EXPECT_FALSE(utf8_to_cp437(whole, out, &bad)) << text;
    EXPECT_EQ(bad, text);
  }
}

TEST(Codepage, RefusesInvalidUtf8) {
  // The cases fail at different points of the decoder: C0, FF and 80 at the lead byte, C3 on a
  // missing or wrong continuation, and the others only once decoded. ED A0 80 gives 0xD800, a
  // surrogate, and F4 90 80 80 gives 0x110000, just past the limit.
  const std::string cases[] = {
      "\xC3",              // cut short
      "\xC3x",             // continuation missing
      "\xC0\x80",          // overlong NUL
      "\xE0\x80\xAF",      // overlong slash
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF",
      "\x80",  // lone continuation
  };
  for (const auto& text : cases) {
    std::string out;
    // Starts with text in it, so the test can tell a cleared string from one left alone.
    std::string bad = "unchanged";
    // The x in front puts the malformed sequence past the start, after a character that converts.
    EXPECT_FALSE(utf8_to_cp437("x" + text, out, &bad));
    EXPECT_EQ(bad, "");
  }
}

}  // namespace
