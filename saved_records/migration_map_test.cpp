/*
 * Checks the map from single lines up to whole files. The MapLine tests pass text straight to
 * add_line and compare the stored rule or the exact refusal, so rewording a message means changing
 * them too. The MapName, MapPath and MapSummary tests fill a map first, then look records up and
 * compare the results and the counts those lookups leave behind. The MapFile tests write real
 * files in a temporary folder and compare the complete list read_map_file returns.
 */
#include "migration_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_network.h"

namespace {

// One line of a map file: the rule it gives ("name FROM -> TO", "path FROM
// -> TO"), nothing for a comment or blank line, or why it is refused.
TEST(MapLine, TheGrammarAndEveryRefusal) {
  // One character over each limit: 256 against 255 for a name, and 5 + 507 = 512 against 511 for a
  // path.
  const std::string long_name(256, 'N');
  const std::string long_path = "SYS:\\" + std::string(507, 'P');
  // A case with both texts empty is a line that is passed over. Trimming comes before the split,
  // so "name A =" and "path SYS: =  " lose the blank after '=' and are refused for the missing
  // separator, not for an empty new side. "name  = B" keeps its two blanks: the first ends the
  // word and the second belongs to the separator, which leaves the old name empty.
  const struct {
    std::string line;
    std::string rule;  // empty: no rule
    std::string refusal;
  } cases[] = {
      {"name JSMITH = .CN=John Smith.OU=Sales.O=Acme", "name JSMITH -> .CN=John Smith.OU=Sales.O=Acme",
       ""},
      // The sides split at the first " = ": an '=' without blanks is part of a name.
      {"name CN=Temp.O=Corp = CN=Helpdesk.OU=IT.O=Acme",
       "name CN=Temp.O=Corp -> CN=Helpdesk.OU=IT.O=Acme", ""},
      {"name A = B = C", "name A -> B = C", ""},
      {"path SYS:\\DATA = VOL1:\\DATA", "path SYS:\\DATA -> VOL1:\\DATA", ""},
      {"path SYS: = VOL1:", "path SYS: -> VOL1:", ""},
      {"path SYS:\\DATA\\ = VOL1:DATA\\", "path SYS:\\DATA\\ -> VOL1:DATA\\", ""},
      {"   name   Fred   =   CN=Fred.O=Acme   \r", "name Fred -> CN=Fred.O=Acme", ""},
      // Converted to code page 437: é is 0x82, É 0x90.
      {"name JOS\xC3\x89 = CN=Jos\xC3\xA9.O=Acme", "name JOS\x90 -> CN=Jos\x82.O=Acme", ""},
      {"# a comment", "", ""},
      {"   # an indented comment", "", ""},
      {"", "", ""},
      {" \t ", "", ""},
      {"Name A = B", "", "not a rule: a rule is \"name OLD = NEW\" or \"path OLD = NEW\""},
      {"names A = B", "", "not a rule: a rule is \"name OLD = NEW\" or \"path OLD = NEW\""},
      {"JSMITH = CN=JSmith.O=Acme", "",
       "not a rule: a rule is \"name OLD = NEW\" or \"path OLD = NEW\""},
      {"name A=B", "", "no \" = \" between the two sides"},
      {"name A =", "", "no \" = \" between the two sides"},
      {"name  = B", "", "the old name is empty"},
      {"path SYS: =  ", "", "no \" = \" between the two sides"},
      {"name\tA = B", "", "control character 0x09"},
      {"name A\x01 = B", "", "control character 0x01"},
      {"name \xE2\x82\xAC = B", "", "character U+20AC is not in code page 437"},
      {"name \xFF = B", "", "byte 0xFF is not UTF-8 text"},
      {"name " + long_name + " = B", "", "the old name is longer than 255 characters"},
      {"name A = " + long_name, "", "the new name is longer than 255 characters"},
      {"path DATA = VOL1:DATA", "", "the old path does not begin with a volume name and ':'"},
      {"path :DATA = VOL1:DATA", "", "the old path does not begin with a volume name and ':'"},
      {"path SYS:DATA = DATA", "", "the new path does not begin with a volume name and ':'"},
      {"path SYS\\X:DATA = VOL1:", "", "the old path does not begin with a volume name and ':'"},
      {"path SYS:A:B = VOL1:", "", "the old path holds a second ':'"},
      {"path SYS:*.TXT = VOL1:", "", "wildcard in the old path"},
      {"path SYS: = VOL1:NEW?", "", "wildcard in the new path"},
      {"path SYS:A\\\\B = VOL1:", "", "the old path has an empty name between two '\\'"},
      {"path SYS:\\\\A = VOL1:", "", "the old path has an empty name between two '\\'"},
      {"path SYS: = " + long_path, "", "the new path is longer than 511 characters"},
      {"name " + std::string(migration_map::line_limit, 'x') + " = B", "",
       "longer than 4096 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A new map for each case, since several cases share an old side and would otherwise be
    // refused as duplicates.
    migration_map map;
    EXPECT_EQ(map.add_line(1, c.line), c.refusal);
    // Covers refused lines as well as comments: neither may leave a rule behind.
    if (c.rule.empty()) {
      EXPECT_TRUE(map.empty());
      continue;
    }
    // Stops the test here on a wrong size, because front() on an empty vector is undefined.
    ASSERT_EQ(map.size(), 1u);
    const map_rule& rule = map.rules().front();
    EXPECT_EQ((rule.kind == map_rule_kind::name ? "name " : "path ") + rule.from + " -> " + rule.to,
              c.rule);
    EXPECT_EQ(rule.line, 1);
  }
}

// Two rules with the same left side, without regard to case (and for paths
// in either form), are refused with the line of the first; a name and a
// path may have the same text.
TEST(MapLine, TheSameLeftSideTwiceIsRefused) {
  migration_map map;
  EXPECT_EQ(map.add_line(3, "name JSMITH = CN=John.O=Acme"), "");
  EXPECT_EQ(map.add_line(4, "name jsmith = CN=Other.O=Acme"),
            "the name [jsmith] is mapped already in line 3");
  EXPECT_EQ(map.add_line(5, "path SYS:\\DATA = VOL1:\\DATA"), "");
  EXPECT_EQ(map.add_line(6, "path sys:data\\ = VOL2:"),
            "the path [sys:data\\] is mapped already in line 5");
  EXPECT_EQ(map.add_line(7, "path SYS:\\ = VOL1:"), "");
  EXPECT_EQ(map.add_line(8, "path SYS: = VOL2:"), "the path [SYS:] is mapped already in line 7");
  // Names and paths are kept in separate tables, so the text of a path rule is still free as a
  // name.
  EXPECT_EQ(map.add_line(9, "name SYS: = X"), "");
  EXPECT_EQ(map.size(), 4u);
}

TEST(MapName, MatchedWithoutRegardToCaseAndCounted) {
  migration_map map;
  ASSERT_EQ(map.add_line(1, "name JSMITH = .CN=John Smith.OU=Sales.O=Acme"), "");
  ASSERT_EQ(map.add_line(2, "name [Supervisor][BIN] = CN=Admin.O=Acme"), "");
  ASSERT_EQ(map.add_line(3, "name WILMA = CN=Wilma.O=Acme"), "");
  const map_rule* rule = map.map_name("jsmith");
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->to, ".CN=John Smith.OU=Sales.O=Acme");
  EXPECT_NE(map.map_name("JSmith"), nullptr);
  EXPECT_NE(map.map_name("[SUPERVISOR][bin]"), nullptr);
  // Names match whole: neither a longer name nor one that contains JSMITH finds the rule.
  EXPECT_EQ(map.map_name("JSMITH2"), nullptr);
  EXPECT_EQ(map.map_name("CN=JSMITH.O=Acme"), nullptr);
  EXPECT_EQ(map.map_name("[Public][NDS]"), nullptr);
  // The lookups "jsmith" and "JSmith" both count, while the misses add to no rule.
  EXPECT_EQ(map.rules()[0].records, 2);
  EXPECT_EQ(map.rules()[1].records, 1);
  EXPECT_EQ(map.rules()[2].records, 0);
  std::string mapped;
  EXPECT_EQ(map.map_path("SYS:\\JSMITH", mapped), nullptr) << "names are not paths";
}

// The longest leading part of a path on whole components, in any case and
// either form, gives way to the rule's new path; the rest follows it, and
// the new path keeps the record path's form.
TEST(MapPath, TheLongestLeadingPartOnWholeComponents) {
  migration_map map;
  // The rules overlap on purpose: SYS: leads to every path on that volume, SYS:\DATA to a part of
  // them and SYS:DATA\OLD to a part of those. Their order in the map must not matter, as the
  // shorter old path stands first in one pair and last in another. They share line number 1, which
  // add_line accepts because the number serves for messages and the summary.
  for (const char* line : {
           "path SYS:\\DATA = VOL1:\\DATA",
           "path SYS:DATA\\OLD = VOL2:ARCHIVE\\OLD",
           "path SYS: = VOL1:",
           "path APPS:\\ = VOL3:\\APPS\\",
           "path HOME:USERS\\JSMITH = HOME:\\",
       })
    ASSERT_EQ(map.add_line(1, line), "") << line;
  // "SYS:\DATABASE" falls through to the SYS: rule, and "SYS:DATA\OLDER" to SYS:\DATA rather than
  // to DATA\OLD. The HOME rule's new path is a bare volume, so what remains follows the colon
  // directly, or the backslash of the long form: "HOME:\USERS\JSMITH\MAIL" gives "HOME:\MAIL".
  const struct {
    const char* path;
    const char* mapped;  // null: no rule leads to it
    bool whole;
  } cases[] = {
      {"SYS:\\DATA\\X", "VOL1:\\DATA\\X", false},
      {"SYS:DATA\\X", "VOL1:DATA\\X", false},
      {"sys:\\data", "VOL1:\\DATA", true},
      {"SYS:data", "VOL1:DATA", true},
      // Whole components: DATABASE is not below DATA.
      {"SYS:\\DATABASE", "VOL1:\\DATABASE", false},
      {"SYS:\\DATA\\OLD\\F.TXT", "VOL2:\\ARCHIVE\\OLD\\F.TXT", false},
      {"SYS:DATA\\OLDER", "VOL1:DATA\\OLDER", false},
      {"SYS:\\DATA\\Long directory name\\a file.txt", "VOL1:\\DATA\\Long directory name\\a file.txt",
       false},
      {"SYS:", "VOL1:", true},
      {"SYS:\\", "VOL1:\\", true},
      {"SYS:PUBLIC\\LOGIN.EXE", "VOL1:PUBLIC\\LOGIN.EXE", false},
      {"APPS:WP\\WP.EXE", "VOL3:APPS\\WP\\WP.EXE", false},
      {"APPS:", "VOL3:APPS", true},
      {"HOME:\\USERS\\JSMITH\\MAIL", "HOME:\\MAIL", false},
      {"HOME:USERS\\JSMITH", "HOME:", true},
      {"HOME:USERS", nullptr, false},
      {"HOME:USERS\\JSMITHS", nullptr, false},
      {"OTHER:\\X", nullptr, false},
      {"SYSX:\\DATA", nullptr, false},
      {"NOVOLUME", nullptr, false},
      {"\\DATA", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string mapped = "untouched";
    // Starts as the opposite of the expected value, so the check below fails if map_path does not
    // set it.
    bool whole = !c.whole;
    const map_rule* rule = map.map_path(c.path, mapped, &whole);
    if (c.mapped == nullptr) {
      EXPECT_EQ(rule, nullptr);
      // A path without a rule must leave the caller's string alone.
      EXPECT_EQ(mapped, "untouched");
      continue;
    }
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(mapped, c.mapped);
    EXPECT_EQ(whole, c.whole);
  }
  // Each record counted once, by the rule that mapped it.
  EXPECT_EQ(map.rules()[0].records, 6);
  // From "SYS:\DATA\OLD\F.TXT" alone; the six of the rule before it include "SYS:DATA\OLDER".
  EXPECT_EQ(map.rules()[1].records, 1);
  // "SYS:\DATABASE", "SYS:", "SYS:\" and "SYS:PUBLIC\LOGIN.EXE".
  EXPECT_EQ(map.rules()[2].records, 4);
  EXPECT_EQ(map.rules()[3].records, 2);
  EXPECT_EQ(map.rules()[4].records, 2);
  EXPECT_EQ(map.map_name("SYS:"), nullptr) << "paths are not names";
}

TEST(MapPath, KeysAreTheVolumeAndComponentsInUpperCase) {
  EXPECT_EQ(path_key("sys:data\\x"), "SYS:\\DATA\\X");
  EXPECT_EQ(path_key("SYS:\\DATA\\X"), "SYS:\\DATA\\X");
  EXPECT_EQ(path_key("Sys:"), "SYS:");
  // The root in its long form shares the key of the bare volume.
  EXPECT_EQ(path_key("SYS:\\"), "SYS:");
  // An empty key stands for a path without a volume, whether the colon is missing or, as in the
  // next check, has no name before it.
  EXPECT_EQ(path_key("DATA\\X"), "");
  EXPECT_EQ(path_key(":X"), "");
}

TEST(MapSummary, RulesThatChangedRecordsWithTheirCountThenThoseThatChangedNone) {
  migration_map map;
  ASSERT_EQ(map.add_line(2, "name FRED = CN=Frederick.O=Acme"), "");
  ASSERT_EQ(map.add_line(3, "name WILMA = CN=Wilma.O=Acme"), "");
  ASSERT_EQ(map.add_line(5, "path SYS:\\DATA = VOL1:\\DATA"), "");
  // The returned rule is not needed; the call is made for the count it leaves.
  map.map_name("fred");
  std::string mapped;
  map.map_path("SYS:DATA\\A", mapped);
  map.map_path("SYS:DATA\\B", mapped);
  const migration_map::rule_lines lines = map.summary_lines(6);
  // One record and two records cover the singular and the plural. The line numbers 2 and 5 come
  // from add_line, not from the rule's position in the map.
  EXPECT_EQ(lines.changed, (std::vector<std::string>{
                               "      line 2: name FRED = CN=Frederick.O=Acme  (1 record)\n",
                               "      line 5: path SYS:\\DATA = VOL1:\\DATA  (2 records)\n",
                           }));
  EXPECT_EQ(lines.unused,
            (std::vector<std::string>{"      line 3: name WILMA = CN=Wilma.O=Acme\n"}));
}

// A map file read whole: every refused line with its number (the first 20),
// CR LF line ends and a byte order mark taken as any text editor writes
// them, and a file that cannot be a map said so in one line.
class MapFile : public ::testing::Test {
 protected:
  // Replaces the file but reads into the same map_, so rules from an earlier call in the same test
  // stay. Tests that read a second file therefore bring their own map.
  std::vector<std::string> read(const std::string& bytes, std::size_t rule_limit =
                                                               migration_map::rule_limit) {
    nwtest::write_bytes(file_, bytes);
    return read_map_file(file_, map_, rule_limit);
  }
  // Declared before file_, whose initializer uses it: members are initialized in the order they
  // are declared.
  nwtest::temp_dir folder_;
  std::string file_ = folder_ / "map.txt";
  migration_map map_;
};

TEST_F(MapFile, CrLfLineEndsAndAByteOrderMarkAreNoPartOfTheRules) {
  EXPECT_EQ(read("\xEF\xBB\xBFname FRED = CN=Fred.O=Acme\r\n# comment\r\n\r\n"
                 "path SYS:\\DATA = VOL1:\\DATA\r\n"),
            std::vector<std::string>{});
  ASSERT_EQ(map_.size(), 2u);
  EXPECT_EQ(map_.rules()[0].from, "FRED");
  EXPECT_EQ(map_.rules()[0].to, "CN=Fred.O=Acme");
  EXPECT_EQ(map_.rules()[1].to, "VOL1:\\DATA");
  // Comment and blank lines are counted too, so the number matches what an editor shows.
  EXPECT_EQ(map_.rules()[1].line, 4);
  // A last line without its line end is a rule like any other.
  migration_map again;
  // Written without a line end, and read into a new map because map_ already holds two rules.
  nwtest::write_bytes(file_, "name A = B");
  EXPECT_EQ(read_map_file(file_, again), std::vector<std::string>{});
  EXPECT_EQ(again.size(), 1u);
}

TEST_F(MapFile, EveryRefusedLineIsNamedWithItsNumber) {
  EXPECT_EQ(read("name FRED = CN=Fred.O=Acme\n"
                 "name FRED CN=Other.O=Acme\n"
                 "# fine\n"
                 "name fred = CN=Other.O=Acme\n"
                 "name \xFF = X\n"),
            (std::vector<std::string>{
                "Map line 2: no \" = \" between the two sides.\n",
                "Map line 4: the name [fred] is mapped already in line 1.\n",
                "Map line 5: byte 0xFF is not UTF-8 text.\n",
            }));
}

TEST_F(MapFile, AfterTwentyRefusedLinesTheRestIsNotRead) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "nonsense\n";
  const std::vector<std::string> errors = read(text);
  // Of the 30 bad lines, 20 give a reason, the 21st gives the closing notice and the last nine are
  // not reached.
  ASSERT_EQ(errors.size(), map_error_limit + 1);
  EXPECT_EQ(errors[19], "Map line 20: not a rule: a rule is \"name OLD = NEW\" or \"path OLD = "
                        "NEW\".\n");
  EXPECT_EQ(errors[20], "The map file [" + file_ +
                            "] has more refused lines; the first 20 are shown.\n");
}

TEST_F(MapFile, AFileThatHoldsNoRuleOrTooManyOrCannotBeReadIsRefused) {
  EXPECT_EQ(read(""), std::vector<std::string>{"The map file [" + file_ + "] holds no rule.\n"});
  migration_map comments;
  nwtest::write_bytes(file_, "# nothing but comments\r\n\r\n");
  EXPECT_EQ(read_map_file(file_, comments),
            std::vector<std::string>{"The map file [" + file_ + "] holds no rule.\n"});
  migration_map many;
  nwtest::write_bytes(file_, "name A = X\nname B = X\nname C = X\nname D = X\n");
  // The fourth rule takes the size to 4, past the limit of 3, and reading stops there.
  EXPECT_EQ(read_map_file(file_, many, 3),
            std::vector<std::string>{"The map file [" + file_ + "] holds more than 3 rules.\n"});
  migration_map missing;
  // The reason after the colon is the host system's own error text, so this expects the wording of
  // a POSIX system.
  EXPECT_EQ(read_map_file((folder_ / "none.txt").string(), missing),
            std::vector<std::string>{"Cannot open the map file [" + (folder_ / "none.txt").string() +
                                     "]: No such file or directory.\n"});
  migration_map directory;
  // A directory must be refused at opening, not later as a read error or as a file without rules.
  EXPECT_EQ(read_map_file(folder_.path().string(), directory),
            std::vector<std::string>{"Cannot open the map file [" + folder_.path().string() +
                                     "]: Is a directory.\n"});
  // A line far beyond any rule (a file that is no map: a binary, a log).
  migration_map binary;
  // The overlong line gives a single refusal under its own number; its excess does not turn up as
  // further lines, and the good line after it adds no error.
  nwtest::write_bytes(file_, std::string(100000, 'x') + "\nname A = B\n");
  EXPECT_EQ(read_map_file(file_, binary),
            std::vector<std::string>{"Map line 1: longer than 4096 characters.\n"});
}

TEST(HostPathText, ItsCodePageFormOrElsePrintableAsciiOnly) {
  EXPECT_EQ(host_path_text("maps/migrate.map"), "maps/migrate.map");
  EXPECT_EQ(host_path_text("Jos\xC3\xA9.map"), "Jos\x82.map");
  // The euro sign is not in code page 437, so its three UTF-8 bytes become three question marks.
  EXPECT_EQ(host_path_text("\xE2\x82\xAC.map"), "???.map");
  // The escape character converts but is not printable, so the fallback replaces it and a terminal
  // does not act on the sequence.
  EXPECT_EQ(host_path_text("a\x1b[2Jb"), "a?[2Jb");
}

}  // namespace
