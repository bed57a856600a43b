/*
 * Pins down the DOS name rules with tables of inputs and expected results: generation with its ~N
 * collisions, the suffix hint and its key, validity, and wildcard matching. The functions are
 * pure, so each case stands alone, and a directory is played by a small callback that says which
 * names are taken. The tables use EXPECT checks, so one failing row does not hide the rows after
 * it.
 */
#include "dos_names.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One row: the long name, the DOS names already in the directory, and the name that must come out.
struct generation_case {
  const char* long_name;
  std::set<std::string> taken;
  const char* dos_name;
};

TEST(DosNames, GenerationTable) {
  const generation_case cases[] = {
      {"README.TXT", {}, "README.TXT"},
      {"readme.txt", {}, "README.TXT"},
      {"Setup", {}, "SETUP"},
      {"Long name", {}, "LONGNAME"},
      {"Long file name.text", {}, "LONGFILE.TEX"},
      {"my.file.tar.gz", {}, "MYFILETA.GZ"},
      {"a b.c d", {}, "AB.CD"},
      {"name.", {}, "NAME"},
      {"Report+2024;final.doc", {}, "REPORT20.DOC"},
      {"+++.txt", {}, "~1.TXT"},
      {"+++.txt", {"~1.TXT"}, "~2.TXT"},
      // Leading dots are dropped, then the same rule holds.
      {".profile", {}, "PROFILE"},
      {".config.old", {}, "CONFIG.OLD"},
      {".bash_history", {}, "BASH_HIS"},
      {"..two dots.txt", {}, "TWODOTS.TXT"},
      {".profile", {"PROFILE"}, "PROFIL~1"},
      {".txt", {}, "TXT"},
      {".+", {}, "~1"},
      // Collisions put ~N at the end of the base.
      {"Long name", {"LONGNAME"}, "LONGNA~1"},
      {"Long name", {"LONGNAME", "LONGNA~1"}, "LONGNA~2"},
      {"Long name",
       {"LONGNAME", "LONGNA~1", "LONGNA~2", "LONGNA~3", "LONGNA~4", "LONGNA~5", "LONGNA~6",
        "LONGNA~7", "LONGNA~8", "LONGNA~9"},
       "LONGN~10"},
      {"Long file name.text", {"LONGFILE.TEX"}, "LONGFI~1.TEX"},
      {"ab c", {"ABC"}, "ABC~1"},
      // A valid 8.3 name whose own name is taken gets a ~N too.
      {"readme~1.txt", {"README~1.TXT"}, "README~2.TXT"},
  };
  for (const auto& c : cases) {
    // The look-up is exact, so the taken names in the table must be in upper case, the form in
    // which the generator offers its candidates.
    auto taken = [&](std::string_view name) { return c.taken.count(std::string(name)) != 0; };
    EXPECT_EQ(generate_dos_name(c.long_name, taken), c.dos_name) << c.long_name;
  }
}

TEST(DosNames, SuffixHintSkipsKnownTakenNumbers) {
  unsigned used = 0;
  // Only the plain name is taken, so ~1 to ~4 are free; getting ~5 proves that the search begins
  // at the hint.
  auto taken = [](std::string_view name) { return name == "LONGNAME"; };
  EXPECT_EQ(generate_dos_name("Long name", taken, 5, &used), "LONGNA~5");
  EXPECT_EQ(used, 5u);
  // The plain name is tried before the hint counts, and the 5 left in used by the call above must
  // be reset to 0.
  EXPECT_EQ(generate_dos_name("Other", taken, 5, &used), "OTHER");
  EXPECT_EQ(used, 0u);
}

TEST(DosNames, HintKeysSeparateNamesThatDoNotCompete) {
  // Case and blanks vanish, so both keys are LONGNAME with an empty extension.
  EXPECT_EQ(dos_name_key("Long name"), dos_name_key("LONG NAME  "));
  // Here the bases are both empty and only the extensions, TXT and DOC, keep the keys apart.
  EXPECT_NE(dos_name_key("+++.txt"), dos_name_key("+++.doc"));
  EXPECT_NE(dos_name_key("+++.txt"), dos_name_key("+++"));
  // A dot name competes with the same name without its dot.
  EXPECT_EQ(dos_name_key(".profile"), dos_name_key("profile"));
  EXPECT_NE(dos_name_key("Long name"), dos_name_key("Long name.txt"));
}

TEST(DosNames, ValidityTable) {
  const std::pair<const char*, bool> cases[] = {
      {"README.TXT", true},
      {"readme.txt", true},
      {"A", true},
      {"~1.TXT", true},
      {"ABCDEFGH.IJK", true},
      {"ABCDEFGHI", false},
      {"A.ABCD", false},
      {"A.B.C", false},
      {".PROFILE", false},
      {"A B", false},
      {"", false},
      {"A.", false},
      {"A+B", false},
      {"A[1]", false},
      {"\x82T\x82.TXT", true},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(is_valid_dos_name(name), valid) << name;
  EXPECT_TRUE(is_stored_dos_name("PROFILE"));
  // Refused for its empty base, not for its case; readme.txt below is the opposite, a valid name
  // that is not in upper case.
  EXPECT_FALSE(is_stored_dos_name(".PROFILE"));
  EXPECT_FALSE(is_stored_dos_name("readme.txt"));
  EXPECT_FALSE(is_stored_dos_name("."));
}

TEST(DosNames, WildcardTable) {
  // The rows for '?' show its two sides: README.TX? matches README.TX because '?' accepts the
  // padding blank, but A?C does not match AC, since '?' takes the C and the pattern's C then meets
  // a blank.
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},    {"*.*", "README", true},
      {"*", "README.TXT", true},      {"*.*", ".PROFILE", true},
      {"*.TXT", "readme.txt", true},  {"*.TXT", "README.DOC", false},
      {"R?ADME.*", "README.X", true}, {"README.TX?", "README.TX", true},
      {"READ?", "README", false},     {"README", "README.TXT", false},
      {"README", "readme", true},     {"A?C", "AC", false},
      {"RE*.T*", "README.TXT", true}, {"*.", "README", true},
      {"*.", "README.TXT", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

}  // namespace
