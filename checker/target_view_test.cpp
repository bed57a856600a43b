/*
 * Checks two pure helpers of the target view, the 8.3 name rule and the sorting of completion
 * codes, neither of which needs a connection.
 */
#include "target_view.h"

#include <gtest/gtest.h>

namespace {

TEST(CreatableDosName, AnEightThreeNameInEitherCase) {
  // Edge cases: NEWDIRECT has nine characters, .PROFILE an empty base, NAME. an empty extension,
  // and 0x7f lies just below the accepted upper half.
  const struct {
    const char* name;
    bool creatable;
  } cases[] = {
      {"NEW", true},           {"NEWDIR12", true},  {"A.B", true},        {"README.TXT", true},
      {"NET$OBJ.SYS", true},   {"", false},         {"NEWDIRECT", false}, {"A.BCDE", false},
      {"A.B.C", false},        {".PROFILE", false}, {"NAME.", false},     {"new", true},
      {"Long new dir", false}, {"A+B", false},      {"A*", false},        {"A\x7f", false},
      {"Read.me", true},       {"\x84T\x94", true}, {"A B", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_creatable_dos_name(c.name), c.creatable) << c.name;
}

// The last three are failed looks, which must never pass for a missing entry.
TEST(SaysAbsent, ThreeCodesSayAnEntryIsNotThere) {
  EXPECT_TRUE(says_absent(nw_invalid_path));
  EXPECT_TRUE(says_absent(nw_no_files_found));
  EXPECT_TRUE(says_absent(nw_no_such_volume));
  EXPECT_FALSE(says_absent(nw_invalid_connection));
  EXPECT_FALSE(says_absent(nw_store_failure));
  EXPECT_FALSE(says_absent(nw_bad_directory_handle));
}

}  // namespace
