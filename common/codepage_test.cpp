#include "codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Codepage, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string back;
  ASSERT_TRUE(utf8_to_cp437(cp437_to_utf8(all), back));
  EXPECT_EQ(back, all);
}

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
  EXPECT_EQ(cp437_to_utf8(std::string(1, '\0'), true), " ");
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
    const std::string whole = std::string("ab") + text + "cd";
    EXPECT_FALSE(utf8_to_cp437(whole, out, &bad)) << text;
    EXPECT_EQ(bad, text);
  }
}

TEST(Codepage, RefusesInvalidUtf8) {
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
    std::string bad = "unchanged";
    EXPECT_FALSE(utf8_to_cp437("x" + text, out, &bad));
    EXPECT_EQ(bad, "");
  }
}

}  // namespace
