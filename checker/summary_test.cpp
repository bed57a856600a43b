/*
 * These tests fill a check_tally by hand, with no server or file, and compare the verdict, the
 * exit code and the summary text it gives. A finding is counted by its word, while some facts
 * behind the verdict (assignments added, directories created, unreadable targets, missing names)
 * come through calls of their own. A test therefore makes both calls where a real finding would.
 * The expected texts are compared to the letter, so a change of wording or column width in the
 * summary must be made here too.
 */
#include "summary.h"

#include <gtest/gtest.h>

namespace {

const compared_kinds everything{true, true, true};

TEST(Verdict, NamesOnlyWhatWasCompared) {
  const struct {
    compared_kinds compared;
    const char* verdict;
    int exit_code;
  } cases[] = {
      {{true, true, true}, "The target holds every assignment, owner and IRM of the save.", 0},
      {{true, false, false}, "The target holds every assignment of the save.", 0},
      {{true, true, false}, "The target holds every assignment and owner of the save.", 0},
      {{false, false, true}, "The target holds every IRM of the save.", 0},
      {{false, true, true}, "The target holds every owner and IRM of the save.", 0},
      {{false, false, false}, "Nothing of the save was compared.", 2},
  };
  for (const auto& c : cases) {
    check_tally tally;
    // A same and a skipped finding are present in every case, so the rows also show that neither
    // disturbs exit code 0, and that having findings does not help when no kind was compared: the
    // last row still gives 2.
    tally.count(finding_word::same);
    tally.count(finding_word::skipped);
    EXPECT_EQ(tally.verdict(c.compared, false), c.verdict);
    EXPECT_EQ(tally.exit_code(c.compared, false), c.exit_code);
  }
}

// How the numbers come about: add 2 is the two assignments added, one for the missing record and
// one in the created directory. Replace 3 is two differs less the one unreadable, plus one owner
// and one irm. Could not place 3 is no_path, no_name and refused together.
TEST(Verdict, WhatARestoreWouldDo) {
  check_tally tally;
  tally.count(finding_word::missing);
  tally.count_assignment_added();
  tally.count(finding_word::create);
  tally.count_assignment_added();
  tally.count_directory_created();
  tally.count(finding_word::differs);
  tally.count(finding_word::differs);
  tally.count_unreadable();
  tally.count(finding_word::owner);
  tally.count(finding_word::irm);
  tally.count(finding_word::no_path);
  tally.count(finding_word::no_name);
  tally.count(finding_word::refused);
  EXPECT_EQ(tally.verdict(everything, false),
            "A restore would add 2, replace 3, create 1 and could not place 3. 1 could not be "
            "compared.");
  EXPECT_EQ(tally.exit_code(everything, false), 1);
}

// The two extras are held in the tally either way; the flag passed to each call decides whether
// they matter. The four restore numbers stay 0 even with the flag, yet the exit code becomes 1.
TEST(Verdict, ExtrasCountOnlyWithX) {
  check_tally tally;
  tally.count(finding_word::extra);
  tally.count(finding_word::extra);
  EXPECT_FALSE(tally.differs(false));
  EXPECT_EQ(tally.exit_code(everything, false), 0);
  EXPECT_EQ(tally.exit_code(everything, true), 1);
  EXPECT_EQ(tally.verdict(everything, true),
            "A restore would add 0, replace 0, create 0 and could not place 0. The target holds 2 "
            "trustee assignments the save does not; a restore keeps them.");
}

// Each word a finding alone makes the check differ, except those that only
// -v lists.
TEST(Verdict, EachWordThatDiffers) {
  // Running to finding_word_count brings a word added to the enum into the test by itself, and it
  // is expected to differ unless it is named in the exceptions below.
  for (int i = 0; i < finding_word_count; ++i) {
    const auto word = static_cast<finding_word>(i);
    check_tally tally;
    tally.count(word);
    const bool differs = word != finding_word::same && word != finding_word::skipped &&
                         word != finding_word::name && word != finding_word::extra;
    EXPECT_EQ(tally.differs(false), differs) << word_text(word);
  }
}

// Three no_name findings give "no-name  3" but only two lines of names. BARNEY and barney share
// one line, with the first spelling and -601, and 0x88ff is not shown. Negative codes are printed
// in decimal, the others in hexadecimal.
TEST(Summary, CountsEveryWordThenTheNamesOnceThenTheVerdict) {
  check_tally tally;
  tally.count(finding_word::no_name);
  tally.count_missing_name("BARNEY", -601);
  tally.count(finding_word::no_name);
  tally.count_missing_name("Fred", 0x89fc);
  tally.count(finding_word::no_name);
  // Once per name without regard to case, with the first record's code.
  tally.count_missing_name("barney", 0x88ff);
  tally.count(finding_word::same);
  EXPECT_EQ(tally.summary_text(everything, true),
            "\n Summary of the check:\n"
            "  missing  0\n"
            "  differs  0\n"
            "  owner    0\n"
            "  irm      0\n"
            "  no-path  0\n"
            "  create   0\n"
            "  no-name  3\n"
            "  refused  0\n"
            "  extra    0\n"
            "  same     1\n"
            "  skipped  0\n"
            " Names the target lacks:\n"
            "  BARNEY: 2 records, -601\n"
            "  Fred: 1 record, 0x89fc\n"
            "A restore would add 0, replace 0, create 0 and could not place 3.\n");
  // Without extras the whole line is left out rather than shown as 0.
  EXPECT_EQ(tally.summary_text(everything, false).find("extra"), std::string::npos);
}

// With a map: its rules after the counts, those that changed records first,
// then the names the target lacks, then the verdict, which the rules do
// not change.
TEST(Summary, WithAMapItsRulesComeBeforeTheNamesAndLeaveTheVerdictAlone) {
  migration_map map;
  ASSERT_EQ(map.add_line(1, "name FRED = CN=Frederick.O=Acme"), "");
  ASSERT_EQ(map.add_line(2, "name WILMA = CN=Wilma.O=Acme"), "");
  // This one lookup is what gives the first rule its "1 record"; WILMA is never looked up, so the
  // second rule lands in the list of unused ones.
  map.map_name("FRED");
  check_tally tally;
  tally.count(finding_word::same);
  const std::string text = tally.summary_text(everything, false, &map);
  // Only the tail is compared, from the last count on, because the counts above it have their own
  // test.
  EXPECT_TRUE(text.ends_with("  skipped  0\n"
                             " Map rules, with the records each changed:\n"
                             "  line 1: name FRED = CN=Frederick.O=Acme  (1 record)\n"
                             " Map rules that changed no record (a typo?):\n"
                             "  line 2: name WILMA = CN=Wilma.O=Acme\n"
                             "The target holds every assignment, owner and IRM of the save.\n"))
      << text;
  EXPECT_EQ(tally.exit_code(everything, false), 0);
}

}  // namespace
