/*
 * Runs the value parsers on tables of texts, with no network behind them. Accepted texts are
 * checked for the value they give. Refused texts are checked for false and, for most parsers, for
 * the exact error line, so rewording a message in values.cpp means changing it here too. The
 * expected numbers also pin down which bit each rights or attribute letter stands for.
 */
#include "values.h"

#include <gtest/gtest.h>

namespace {

// The letters are bits joined by OR: R is 0x0001 and RF is 0x0041, so F is 0x0040, and the order
// cannot matter. All eight letters give 0x01FB, which leaves bit 0x0004 unused.
TEST(RightsValue, LettersInAnyOrderAndCaseOrDashForNone) {
  const struct {
    std::string text;
    uint16_t rights;
  } cases[] = {
      {"-", 0x0000},        {"R", 0x0001},        {"RF", 0x0041}, {"fr", 0x0041},
      {"SRWCEMFA", 0x01FB}, {"AFMECWRS", 0x01FB}, {"S", 0x0100},  {"WCEMA", 0x00BA},
  };
  for (const auto& c : cases) {
    // Starts with all bits set, so the "-" case passes only if the parser really stores 0.
    uint16_t rights = 0xFFFF;
    std::string error;
    ASSERT_TRUE(parse_rights_value(c.text, rights, error)) << c.text;
    EXPECT_EQ(rights, c.rights) << c.text;
  }
}

// The refused text must come back unchanged between the quotes, even when it is empty.
TEST(RightsValue, AnythingElseIsRefusedWithTheText) {
  for (const std::string text : {"", "RX", "R W", "[RW]", "D"}) {
    uint16_t rights = 0;
    std::string error;
    EXPECT_FALSE(parse_rights_value(text, rights, error)) << text;
    EXPECT_EQ(error, "bad rights \"" + text + "\" (use letters of SRWCEMFA, or - for none)");
  }
}

// A comma adds no bit: HS and H,S both give 0x02 | 0x04 = 0x06.
TEST(AttributesValue, TogetherOrWithCommas) {
  const struct {
    std::string text;
    uint8_t attributes;
  } cases[] = {
      {"H", 0x02},  {"S", 0x04},   {"R", 0x01},    {"A", 0x20},
      {"HS", 0x06}, {"H,S", 0x06}, {"HSRA", 0x27}, {"H,S,R,A", 0x27},
  };
  for (const auto& c : cases) {
    // Filled with ones so that a parser which only added bits, or stored nothing, would fail.
    uint8_t attributes = 0xFF;
    std::string error;
    ASSERT_TRUE(parse_attributes_value(c.text, attributes, error)) << c.text;
    EXPECT_EQ(attributes, c.attributes) << c.text;
  }
  for (const std::string text : {"", "D", "HX"}) {
    uint8_t attributes = 0;
    std::string error;
    EXPECT_FALSE(parse_attributes_value(text, attributes, error)) << text;
    EXPECT_EQ(error, "bad attribute list \"" + text + "\" (use letters of H S R A, as HS or H,S)");
  }
}

// The first byte typed ends up as the highest byte of the number, so 0x010000FF keeps 01 on top.
TEST(IdValue, FirstByteFirst) {
  uint32_t id = 0;
  std::string error;
  ASSERT_TRUE(parse_id_value("0x010000FF", id, error));
  EXPECT_EQ(id, 0x010000FFu);
  // These lack the prefix or the digits, have nine digits where eight is the most, or hold a
  // letter that is not hexadecimal.
  for (const std::string text : {"", "0x", "1", "0x123456789", "0xG"}) {
    EXPECT_FALSE(parse_id_value(text, id, error)) << text;
    EXPECT_EQ(error, "bad object ID \"" + text + "\" (use 0xHHHHHHHH)");
  }
}

// One code may be written several ways: 35228 is 0x899C in decimal, and 0xFFFFFDA7 is -601 as 32
// signed bits.
TEST(Code, HexOrSignedDecimal) {
  const struct {
    std::string text;
    nw_code code;
  } cases[] = {
      {"0x899C", 0x899C},   {"0x899c", 0x899C}, {"-601", -601},
      {"0xFFFFFDA7", -601}, {"35228", 0x899C},  {"-328", -328},
  };
  for (const auto& c : cases) {
    nw_code code = 0;
    std::string error;
    ASSERT_TRUE(parse_code(c.text, code, error)) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
  }
  // 0x1FFFFFFFF has nine digits and 99999999999 does not fit 32 signed bits; both must be refused,
  // not wrapped to some other code.
  for (const std::string text : {"", "abc", "0x1FFFFFFFF", "99999999999", "-", "12x", "0x"}) {
    nw_code code = 0;
    std::string error;
    EXPECT_FALSE(parse_code(text, code, error)) << text;
    EXPECT_EQ(error, "bad code \"" + text + "\" (use hexadecimal as 0x899C or decimal as -601)");
  }
  nw_code code = 0;
  std::string error;
  // Zero is well formed but no failure code, so each spelling gets its own message and not the one
  // for a bad code.
  for (const std::string text : {"0", "0x0", "-0"}) {
    EXPECT_FALSE(parse_code(text, code, error)) << text;
    EXPECT_EQ(error, "code 0 means success, not a failure");
  }
}

TEST(SmallValues, CountOnOffAndBinderyType) {
  uint32_t count = 0;
  std::string error;
  EXPECT_TRUE(parse_count("3", count, error));
  EXPECT_EQ(count, 3u);
  // "+2" is refused because from_chars takes no plus sign; "2x" because the whole text must be the
  // number.
  for (const std::string text : {"", "0", "-1", "+2", "2x", "x"}) {
    EXPECT_FALSE(parse_count(text, count, error)) << text;
  }

  bool on = false;
  EXPECT_TRUE(parse_on_off("on", on, error));
  EXPECT_TRUE(on);
  EXPECT_TRUE(parse_on_off("off", on, error));
  EXPECT_FALSE(on);
  EXPECT_FALSE(parse_on_off("yes", on, error));
  EXPECT_EQ(error, "expected on or off, not \"yes\"");

  const struct {
    std::string text;
    uint16_t type;
  } types[] = {{"user", 1}, {"group", 2}, {"0x0107", 0x0107}, {"0x3", 3}};
  for (const auto& c : types) {
    uint16_t type = 0;
    ASSERT_TRUE(parse_bindery_type(c.text, type, error)) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
  }
  uint16_t type = 0;
  // The words are matched in lower case only, 0x12345 has a digit too many, and a plain 7 lacks
  // the 0x prefix.
  for (const std::string text : {"", "User", "0x12345", "7"}) {
    EXPECT_FALSE(parse_bindery_type(text, type, error)) << text;
  }
}

}  // namespace
