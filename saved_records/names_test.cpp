/*
 * Runs literal texts through the name form tests, the rights reading and split_path, none of which
 * is given a connection here. Where a table is used, a row holds an input with its expected
 * results and a failure message names the row, so a new case is one more row.
 */
#include "names.h"

#include <gtest/gtest.h>

#include <string>

#include "targets.h"

namespace {

TEST(LooksLikeNdsName, ADotOrAnEqualsSignMakesAnNdsName) {
  const struct {
    const char* name;
    bool nds;
  } cases[] = {
      {"CN=Admin.OU=IT.O=Acme", true},
      {"Admin.IT.Acme", true},
      {"O=Acme", true},
      {"ADMIN", false},
      {"[Unknown]", false},
      {"[Public]", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_nds_name(c.name), c.nds) << c.name;
}

TEST(UnknownNdsName, OnlyTheWholeNameInAnyCase) {
  EXPECT_TRUE(is_unknown_nds_name("O=[Unknown]"));
  EXPECT_TRUE(is_unknown_nds_name("o=[UNKNOWN]"));
  EXPECT_FALSE(is_unknown_nds_name("[Unknown]"));
  EXPECT_FALSE(is_unknown_nds_name("CN=X.O=[Unknown]"));
}

// In "[ R  D F ]" the 'D' is at position 5: R gives 0x01, F 0x40 and Erase 0x10, together 0x51.
// The row with 'E' has the same mask, so only the flag tells them apart.
TEST(RestoredRights, DIsReadAsEraseAndSaysSoOtherwiseAsParseRights) {
  const struct {
    const char* text;
    rights_mask mask;
    bool erase_from_d;
  } cases[] = {
      {"[SRWCEMFA]", 0x01FB, false},
      {"[        ]", 0, false},
      {"[????????]", 0, false},
      {"[ R  D F ]", 0x0051, true},
      {"[ r  d f ]", 0x0051, true},
      {"[ R  E F ]", 0x0051, false},
      // Only the eight characters between the brackets count.
      {"D RW     D", 0x0003, false},
      {"[RD]", 0x0011, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const restored_rights rights = read_restored_rights(c.text);
    EXPECT_EQ(rights.mask, c.mask);
    EXPECT_EQ(rights.erase_from_d, c.erase_from_d);
  }
}

TEST(SplitPath, AtTheLastBackslashOrElseAfterTheLastColon) {
  const struct {
    const char* path;
    bool split;
    const char* parent;
    const char* name;
  } cases[] = {
      {"SYS:PUBLIC", true, "SYS:", "PUBLIC"},
      {"SYS:PUBLIC\\NLS", true, "SYS:PUBLIC", "NLS"},
      {"SYS:PUBLIC\\NLS\\README.TXT", true, "SYS:PUBLIC\\NLS", "README.TXT"},
      {"SYS:", true, "SYS:", ""},
      {"SYS:\\Long name", true, "SYS:", "Long name"},
      {"PUBLIC", false, "", "PUBLIC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Filled beforehand so that an output left unwritten fails the comparison, also for "PUBLIC",
    // where split_path returns false.
    std::string parent = "x", name = "y";
    EXPECT_EQ(split_path(c.path, parent, name), c.split);
    EXPECT_EQ(parent, c.parent);
    EXPECT_EQ(name, c.name);
  }
}

}  // namespace
