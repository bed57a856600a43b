// Migrations with a map (-m FILE): a bindery save restored into the tree
// with one user renamed, one sent to another container and a directory
// moved to another volume of the target, then verified by QVCHECK with the
// same map; maps that cannot be used ending both programs before any
// change; the names the target lacks listed once with their records, with
// and without a map; and what a mapped record shows. The expected lines
// come from the map file's grammar and the summaries' documented lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/checker.h"

namespace {

using namespace restorer_e2e;
using checker_e2e::qvcheck;
using testsupport::visible;

std::string with_entries(const std::string& server) {
  return "volume add " + server + " SYS\nvolume add " + server + " VOL1\nmkdir " + server +
         " SYS:APPS\nmkdir " + server + " VOL1:DATA\\REPORTS -p\nmkfile " + server +
         " VOL1:DATA\\REPORTS\\Q1.TXT\n";
}

// The tree, whose workstation context is OU=IT.O=Acme; the 3.1x server
// OLD311 with SYS:DATA and SYS:APPS; FS2, the target, and EXPECT, which
// holds what the restore must leave there: both with DATA on VOL1.
const std::string base_network =
    "init --tree ACME --context OU=IT.O=Acme\n"
    "object add O=Acme\n"
    "object add OU=IT.O=Acme\n"
    "object add OU=Sales.O=Acme\n"
    "object add CN=JSMITH.OU=IT.O=Acme\n"
    "object add CN=Frederick.OU=IT.O=Acme\n"
    "object add CN=Barney.OU=Sales.O=Acme\n"
    "object add CN=STAFF.OU=IT.O=Acme --class Group\n"
    "server add OLD311 --bindery\n"
    "object add --server OLD311 JSMITH --type user\n"
    "object add --server OLD311 FRED --type user\n"
    "object add --server OLD311 BARNEY --type user\n"
    "object add --server OLD311 STAFF --type group\n"
    "volume add OLD311 SYS\n"
    "mkdir OLD311 SYS:DATA\\REPORTS -p\n"
    "mkfile OLD311 SYS:DATA\\REPORTS\\Q1.TXT\n"
    "mkdir OLD311 SYS:APPS\n"
    "grant OLD311 SYS:DATA FRED RWCEF\n"
    "grant OLD311 SYS:DATA\\REPORTS BARNEY RF\n"
    "grant OLD311 SYS:DATA\\REPORTS\\Q1.TXT JSMITH R\n"
    "grant OLD311 SYS:APPS STAFF RF\n"
    "grant OLD311 SYS:APPS BARNEY RWF\n"
    "owner OLD311 SYS:DATA\\REPORTS FRED\n"
    "irm OLD311 SYS:DATA\\REPORTS RF\n"
    "server add FS2\n"
    "server add EXPECT\n" +
    with_entries("FS2") + with_entries("EXPECT") +
    "attach OLD311\n"
    "attach FS2\n";

// FRED renamed, BARNEY in another container, SYS:DATA on VOL1, and one
// rule for a user the save does not hold. CR LF line ends, as a Windows
// editor writes them.
const std::string map_text =
    "# OLD311 into the tree\r\n"
    "name FRED = CN=Frederick.OU=IT.O=Acme\r\n"
    "name BARNEY = .CN=Barney.OU=Sales.O=Acme\r\n"
    "path SYS:DATA = VOL1:DATA\r\n"
    "name WILMA = CN=Wilma.OU=IT.O=Acme\r\n";

const std::string expected_target =
    "grant EXPECT VOL1:DATA CN=Frederick.OU=IT.O=Acme RWCEF\n"
    "grant EXPECT VOL1:DATA\\REPORTS CN=Barney.OU=Sales.O=Acme RF\n"
    "grant EXPECT VOL1:DATA\\REPORTS\\Q1.TXT CN=JSMITH.OU=IT.O=Acme R\n"
    "grant EXPECT SYS:APPS CN=STAFF.OU=IT.O=Acme RF\n"
    "grant EXPECT SYS:APPS CN=Barney.OU=Sales.O=Acme RWF\n"
    "owner EXPECT VOL1:DATA\\REPORTS CN=Frederick.OU=IT.O=Acme\n"
    "irm EXPECT VOL1:DATA\\REPORTS RF\n";

std::string export_of(const network& net, const std::string& server) {
  const run_result result = net.nwsim({"export", server});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// What a summary says of the map's rules: the three that changed records
// (in both passes: FRED is a trustee and an owner, every entry below
// SYS:DATA has a record in each file), then the one that changed none.
std::string map_summary(const std::string& indent) {
  return " Map rules, with the records each changed:\n" + indent +
         "line 2: name FRED = CN=Frederick.OU=IT.O=Acme  (2 records)\n" + indent +
         "line 3: name BARNEY = .CN=Barney.OU=Sales.O=Acme  (2 records)\n" + indent +
         "line 4: path SYS:DATA = VOL1:DATA  (6 records)\n"
         " Map rules that changed no record (a typo?):\n" +
         indent + "line 5: name WILMA = CN=Wilma.OU=IT.O=Acme\n";
}

TEST(MigrationMap, ABinderySaveRenamedMovedAndVerified) {
  network net(base_network);
  workspace work;
  work.write_bytes("old311.map", map_text);
  ASSERT_EQ(run_in("QVSAVE", net, work, {"-b", "-s", "OLD311", "-v", "SYS", "-p", "\\", "-o", "-i"})
                .exit_code,
            0);
  const std::vector<std::string> options = {"-b", "-s", "FS2", "-o", "-i", "-m", "old311.map"};

  // The preview: the new names and paths, as the restore will make them.
  const run_result preview = qvcheck(net, work, options);
  EXPECT_EQ(preview.exit_code, 1) << preview.out;
  for (const char* line : {
           "missing D \"VOL1:\\DATA\" \"CN=Frederick.OU=IT.O=Acme\" [ RWCE F ]\n",
           "missing D \"VOL1:\\DATA\\REPORTS\" \".CN=Barney.OU=Sales.O=Acme\" [ R    F ]\n",
           "missing D \"SYS:\\APPS\" \"STAFF\" [ R    F ]\n",
           "owner   D \"VOL1:\\DATA\\REPORTS\" \"CN=Frederick.OU=IT.O=Acme\" target \"[Unknown]\"\n",
           "irm     D \"VOL1:\\DATA\\REPORTS\" [ R    F ] target [SRWCEMFA]\n",
       })
    EXPECT_NE(preview.out.find(line), std::string::npos) << line << visible(preview.out);
  EXPECT_EQ(export_of(net, "FS2"), export_of(net, "EXPECT")) << "the preview changed FS2";

  const run_result restore = qvload(net, work, {"-b", "-s", "FS2", "-o", "-i", "-r", "-m",
                                                "old311.map"});
  EXPECT_EQ(restore.exit_code, 0) << restore.out;
  net.build(expected_target);
  EXPECT_EQ(export_of(net, "FS2"), export_of(net, "EXPECT"));

  // Each mapped record says so after its lines, on the console and in the
  // report; the report names the map in its header.
  const std::string report = work.read("QVLOAD.RPT");
  for (const char* lines : {
           " CN=Frederick.OU=IT.O=Acme is assigned [ RWCE F ]\n"
           "     --> [D][VOL1:\\DATA]\n"
           "     (mapped: SYS:\\DATA -> VOL1:\\DATA)\n"
           "     (mapped: FRED -> CN=Frederick.OU=IT.O=Acme)\n",
           " .CN=Barney.OU=Sales.O=Acme is assigned [ RW   F ]\n"
           "     --> [D][SYS:\\APPS]\n"
           "     (mapped: BARNEY -> .CN=Barney.OU=Sales.O=Acme)\n",
           " JSMITH is assigned [ R      ]\n"
           "     --> [F][VOL1:\\DATA\\REPORTS\\Q1.TXT]\n"
           "     (mapped: SYS:\\DATA\\REPORTS\\Q1.TXT -> VOL1:\\DATA\\REPORTS\\Q1.TXT)\n"
           " STAFF is assigned [ R    F ]\n"
           "     --> [D][SYS:\\APPS]\n"
           " .CN=Barney",
           " CN=Frederick.OU=IT.O=Acme is assigned ownership to:\n"
           "     --> [D][VOL1:\\DATA\\REPORTS]\n"
           "     (mapped: SYS:\\DATA\\REPORTS -> VOL1:\\DATA\\REPORTS)\n"
           "     (mapped: FRED -> CN=Frederick.OU=IT.O=Acme)\n"
           " IRM of [ R    F ] assigned.\n\n",
       }) {
    EXPECT_NE(restore.out.find(lines), std::string::npos) << lines << visible(restore.out);
    EXPECT_NE(report.find(testsupport::crlf(lines)), std::string::npos) << lines;
  }
  EXPECT_NE(report.find("# Target server <FS2>.\r\n# Map file [old311.map].\r\n"),
            std::string::npos)
      << visible(report);
  const std::string summary_end =
      owner_irm_summary({4, 4, 1}, {1, 1, 0}, true, true) + "\n" + map_summary("      ") +
      report_end;
  EXPECT_NE(report.find(testsupport::crlf(summary_end)), std::string::npos) << visible(report);

  // The verification with the same map: the target holds the save.
  const run_result verify = qvcheck(net, work, options);
  EXPECT_EQ(verify.exit_code, 0) << verify.out;
  EXPECT_NE(verify.out.find(map_summary("  ") + checker_e2e::holds_all + "\n"), std::string::npos)
      << visible(verify.out);
  EXPECT_EQ(checker_e2e::last_line(verify.out), checker_e2e::holds_all);
  // With -v the name lines show the map.
  const run_result verbose = qvcheck(net, work, {"-b", "-s", "FS2", "-v", "-m", "old311.map"});
  EXPECT_EQ(verbose.exit_code, 0) << verbose.out;
  for (const char* line : {
           "name    \"FRED\" mapped \"CN=Frederick.OU=IT.O=Acme\" -> \"CN=Frederick.OU=IT.O=Acme\"\n",
           "name    \"BARNEY\" mapped \".CN=Barney.OU=Sales.O=Acme\" -> \"CN=Barney.OU=Sales.O=Acme\"\n",
           "name    \"STAFF\" -> \"CN=STAFF.OU=IT.O=Acme\"\n",
           "same    D \"VOL1:\\DATA\" \"CN=Frederick.OU=IT.O=Acme\" [ RWCE F ]\n",
       })
    EXPECT_NE(verbose.out.find(line), std::string::npos) << line << visible(verbose.out);
  // Without the map the same save cannot be placed: the target lacks
  // FRED, BARNEY and SYS:DATA.
  const run_result unmapped = qvcheck(net, work, {"-b", "-s", "FS2"});
  EXPECT_EQ(unmapped.exit_code, 1);
  EXPECT_NE(unmapped.out.find(" Names the target lacks:\n  FRED: 1 record, -601\n"
                              "  BARNEY: 2 records, -601\n"),
            std::string::npos)
      << visible(unmapped.out);
}

// A map that cannot be used ends QVLOAD (exit 1) and QVCHECK (exit 2) after
// the banner, before the session: nothing on any server changes and not
// even the primary connection is switched.
TEST(MigrationMap, AMapThatCannotBeUsedEndsTheRunBeforeAnyChange) {
  network net(base_network);
  workspace work;
  ASSERT_EQ(run_in("QVSAVE", net, work, {"-b", "-s", "OLD311", "-v", "SYS", "-p", "\\"}).exit_code,
            0);
  const std::string rules =
      "# OLD311 into the tree\n\n"
      "name FRED = CN=Frederick.OU=IT.O=Acme\n"
      "name BARNEY = .CN=Barney.OU=Sales.O=Acme\n"
      "  # moved volumes\n"
      "path SYS:DATA = VOL1:DATA\n";
  const struct {
    const char* name;
    std::string map;  // nothing: no such file
    std::string lines;
  } cases[] = {
      {"a malformed line", rules + "name JSMITH CN=JSMITH.OU=IT.O=Acme\n",
       "Map line 7: no \" = \" between the two sides.\n"},
      {"the same left side twice", rules + "name barney = CN=Barney.OU=IT.O=Acme\n",
       "Map line 7: the name [barney] is mapped already in line 4.\n"},
      {"the same path twice", rules + "path sys:\\data\\ = VOL2:\n",
       "Map line 7: the path [sys:\\data\\] is mapped already in line 6.\n"},
      {"both", rules + "name barney = X\npath SYS:DATA\n",
       "Map line 7: the name [barney] is mapped already in line 4.\n"
       "Map line 8: no \" = \" between the two sides.\n"},
      {"not UTF-8", rules + "name J\xD6RG = CN=Joerg.O=Acme\n",
       "Map line 7: byte 0xD6 is not UTF-8 text.\n"},
      {"an empty file", "", "The map file [old311.map] holds no rule.\n"},
      {"no such file", "\x01", "Cannot open the map file [old311.map]: No such file or directory.\n"},
  };
  const std::string before = export_of(net, "FS2") + net.nwsim({"servers"}).out;
  const std::string log = (work.path() / "changes.log").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(work.path() / "old311.map");
    if (c.map != "\x01") work.write_bytes("old311.map", c.map);
    const run_result restore =
        qvload(net, work, {"-b", "-s", "FS2", "-o", "-i", "-r", "-m", "old311.map"}, "",
               {{"NWSIM_CHANGE_LOG", log}});
    EXPECT_EQ(restore.exit_code, 1);
    EXPECT_EQ(visible(restore.out), visible(banner + c.lines));
    EXPECT_FALSE(work.exists("QVLOAD.RPT"));
    const run_result check =
        qvcheck(net, work, {"-b", "-s", "FS2", "-o", "-i", "-r", "-m", "old311.map"}, "",
                {{"NWSIM_CHANGE_LOG", log}});
    EXPECT_EQ(check.exit_code, 2);
    EXPECT_EQ(visible(check.out), visible(checker_e2e::banner + c.lines));
    EXPECT_FALSE(work.exists("QVCHECK.RPT"));
    EXPECT_FALSE(std::filesystem::exists(log)) << testsupport::read_file(log);
    EXPECT_EQ(export_of(net, "FS2") + net.nwsim({"servers"}).out, before);
  }
}

// -m without a file name, a blank one, or twice: QVLOAD shows its usage
// (exit 0) and QVCHECK refuses its command line (exit 2); neither runs
// without the map it was asked for, or with one of two.
TEST(MigrationMap, AMissingBlankOrSecondMapOptionIsRefused) {
  network net(base_network);
  workspace work;
  work.write_bytes("a.map", "name FRED = CN=Frederick.OU=IT.O=Acme\n");
  const std::string before = export_of(net, "FS2");
  const struct {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{"-s", "FS2", "-m"}, "Missing name for -m parameter\n"},
      {{"-s", "FS2", "-m", " "}, "Missing name for -m parameter\n"},
      {{"-s", "FS2", "-m", "a.map", "-M", "a.map"}, "Only one -m map file can be given.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const run_result restore = qvload(net, work, c.arguments);
    EXPECT_EQ(restore.exit_code, 0);
    EXPECT_EQ(visible(restore.out), visible(c.line + banner + usage));
    // The option scanner names an option without its argument on standard
    // error.
    const run_result check = qvcheck(net, work, c.arguments);
    EXPECT_EQ(check.exit_code, 2);
    EXPECT_EQ(visible(check.out),
              visible((c.arguments.back() == "-m" ? "" : c.line) +
                      "Usage: QVCHECK -s server [options]; QVCHECK -? lists them.\n"));
  }
  EXPECT_EQ(export_of(net, "FS2"), before);
}

// The names the target lacks, each once with the records of both passes
// that need it and the lookup's code, at the end of QVLOAD's summary and
// before QVCHECK's verdict, without a map.
TEST(MigrationMap, TheNamesTheTargetLacksWithTheirRecords) {
  network net(expect_tree + "volume add FS2 SYS\nmkdir FS2 SYS:APPS\nmkdir FS2 SYS:PUBLIC\n");
  workspace work;
  auto record = [](const std::string& path, const std::string& name, const std::string& field) {
    return "***[Data]\n[D]" + path + "\n[U]" + name + "\n***" + field + "\n\n";
  };
  work.write("TRUSTEE.DAT", "[S]NDS_Mode\n" +
                                record("SYS:APPS", "CN=Barney.O=Acme", "[ R    F ]") +
                                record("SYS:APPS", "CN=Jane.OU=IT.O=Acme", "[ R    F ]") +
                                record("SYS:PUBLIC", "cn=barney.o=acme", "[ R    F ]") +
                                record("SYS:PUBLIC", "CN=Wilma.O=Acme", "[ R    F ]"));
  work.write("OWNER.IRM",
             "[O]Ownership\n" + std::string("***[Data]\n[D]SYS:APPS\n[U]CN=Barney.O=Acme\n\n"));
  const std::string lacking = " Names the target lacks:\n";

  const run_result check = qvcheck(net, work, {"-s", "FS2", "-o"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.out.find(lacking +
                           "  CN=Barney.O=Acme: 3 records, -601\n"
                           "  CN=Wilma.O=Acme: 1 record, -601\n" +
                           checker_e2e::would(1, 0, 0, 4) + "\n"),
            std::string::npos)
      << visible(check.out);

  const run_result restore = qvload(net, work, {"-s", "FS2", "-o", "-r"});
  EXPECT_EQ(restore.exit_code, 0);
  const std::string names = names_lacking(
      {{"CN=Barney.O=Acme", 3, "-601"}, {"CN=Wilma.O=Acme", 1, "-601"}});
  const std::string summary = summary_title + trustee_summary(4, 1, 0, 0) +
                              owner_irm_summary({1, 0, 0}, {0, 0, 0}, true, false) + names;
  EXPECT_NE(restore.out.find(summary + "\nReport file [QVLOAD.RPT] generated.\n"),
            std::string::npos)
      << visible(restore.out);
  EXPECT_NE(work.read("QVLOAD.RPT").find(testsupport::crlf(summary + report_end)),
            std::string::npos);
}

// An object the collector could not name is saved as "[Unknown]" (in
// either mode's form): its lookup fails like any other, but it is no name
// to create or map, so neither program lists it among the names the target
// lacks, in either pass.
TEST(MigrationMap, AnObjectTheCollectorCouldNotNameIsNotAmongTheNamesTheTargetLacks) {
  const struct {
    const char* mode;
    std::vector<std::string> options;
    std::string keyword, unknown, other;
  } cases[] = {
      {"migration", {"-b"}, "[S]Bindery_Mode", "[Unknown]", "WILMA"},
      {"NDS", {}, "[S]NDS_Mode", "O=[Unknown]", "CN=Wilma.O=Acme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    network net(expect_tree + "volume add FS2 SYS\nmkdir FS2 SYS:APPS\n");
    workspace work;
    auto record = [](const std::string& name) {
      return "***[Data]\n[D]SYS:APPS\n[?]" + name + "\n***[ R    F ]\n\n";
    };
    work.write("TRUSTEE.DAT", c.keyword + "\n" + record(c.unknown) + record(c.unknown) +
                                  record(c.other));
    work.write("OWNER.IRM", "[O]Ownership\n***[Data]\n[D]SYS:APPS\n[?]" + c.unknown + "\n\n");
    std::vector<std::string> options = c.options;
    for (const char* option : {"-s", "FS2", "-o"}) options.push_back(option);

    const run_result restore = qvload(net, work, options);
    EXPECT_EQ(restore.exit_code, 0);
    EXPECT_TRUE(restore.out.ends_with(names_lacking({{c.other, 1, "-601"}})))
        << visible(restore.out);
    const run_result check = qvcheck(net, work, options);
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_NE(check.out.find(" Names the target lacks:\n  " + c.other + ": 1 record, -601\nA "),
              std::string::npos)
        << visible(check.out);
  }
}

// Without -r a restore shows no line for an assignment it made, so a mapped
// record that succeeded says nothing of its map either (its progress mark
// stands alone); one that failed says it after the line that names its
// entry, or else after its lines, before the empty line that may end them.
// A new name that is missing is looked up, and listed, by its new form.
TEST(MigrationMap, AMappedRecordSaysSoAfterTheLinesItShows) {
  network net(expect_tree + "volume add FS2 SYS\nmkdir FS2 SYS:APPS\n");
  workspace work;
  work.write("TRUSTEE.DAT",
             "[S]NDS_Mode\n"
             "***[Data]\n[D]SYS:OLDAPPS\n[U]CN=Old.O=Acme\n***[ R    F ]\n\n"
             "***[Data]\n[D]SYS:OLDAPPS\n[U]CN=Gone.O=Acme\n***[ R    F ]\n\n"
             "***[Data]\n[D]SYS:OLDAPPS\\GONE\n[U]CN=Old.O=Acme\n***[ R    F ]\n\n");
  work.write("OWNER.IRM",
             "[O]Ownership\n"
             "***[Data]\n[D]SYS:OLDAPPS\\GONE\n[U]CN=Old.O=Acme\n\n");
  work.write_bytes("m.map",
                   "name CN=Old.O=Acme = CN=Jane.OU=IT.O=Acme\n"
                   "name CN=Gone.O=Acme = CN=Barney.OU=IT.O=Acme\n"
                   "path SYS:OLDAPPS = SYS:APPS\n");
  const std::string jane = "     (mapped: CN=Old.O=Acme -> CN=Jane.OU=IT.O=Acme)\n";
  const std::string gone = "     (mapped: SYS:OLDAPPS\\GONE -> SYS:APPS\\GONE)\n";
  const run_result restore = qvload(net, work, {"-s", "FS2", "-m", "m.map"});
  EXPECT_EQ(restore.exit_code, 0);
  EXPECT_EQ(visible(restore.out),
            visible(banner + trustee_pass_title + "..D..D" +
                    "NWDSMapNameToID returned 0xfffffda7 (-601)\n"
                    "when tring to map <CN=Barney.OU=IT.O=Acme>\n"
                    "     (mapped: SYS:OLDAPPS -> SYS:APPS)\n"
                    "     (mapped: CN=Gone.O=Acme -> CN=Barney.OU=IT.O=Acme)\n" +
                    "...D\nDirectory <SYS:APPS\\GONE> does not exist.\n"
                    "Trustee <CN=Jane.OU=IT.O=Acme> not assigned.\n" +
                    gone + jane + "\n." + processing_complete + summary_title +
                    trustee_summary(3, 1, 0, 0) + no_owner_irm_summary +
                    "\n Map rules, with the records each changed:\n"
                    "      line 1: name CN=Old.O=Acme = CN=Jane.OU=IT.O=Acme  (2 records)\n"
                    "      line 2: name CN=Gone.O=Acme = CN=Barney.OU=IT.O=Acme  (1 record)\n"
                    "      line 3: path SYS:OLDAPPS = SYS:APPS  (3 records)\n" +
                    names_lacking({{"CN=Barney.OU=IT.O=Acme", 1, "-601"}})));
  EXPECT_NE(net.nwsim({"export", "FS2"}).out.find("\"SYS:\\APPS\" T -R----F- CN=Jane.OU=IT.O=Acme"),
            std::string::npos);

  const run_result owners = qvload(net, work, {"-s", "FS2", "-t", "-o", "-m", "m.map"});
  EXPECT_EQ(owners.exit_code, 0);
  EXPECT_NE(owners.out.find(" *** Unable to update:\n     --> [D][SYS:APPS\\GONE]\n" + gone + jane +
                            " *** Above directory does not exist ***\n\n"),
            std::string::npos)
      << visible(owners.out);
}

// With -3 a new name is a bindery name of the record's kind: a group rule
// finds the group, the same name on a user record finds no such user.
TEST(MigrationMap, BackOntoA3xServerANewNameIsABinderyNameOfTheRecordsKind) {
  network net(
      "init --tree ACME --context O=Acme\n"
      "object add O=Acme\n"
      "server add OLD2 --bindery\n"
      "object add --server OLD2 STAFF --type group\n"
      "volume add OLD2 SYS\n"
      "mkdir OLD2 SYS:APPS\n"
      "attach OLD2\n");
  workspace work;
  work.write("TRUSTEE.DAT",
             "[S]Bindery_Mode\n"
             "***[Data]\n[D]SYS:APPS\n[G]CREW\n***[ R    F ]\n\n"
             "***[Data]\n[D]SYS:APPS\n[U]CREW\n***[ R    F ]\n\n");
  work.write_bytes("m.map", "name CREW = STAFF\n");
  const run_result restore = qvload(net, work, {"-b", "-3", "-s", "OLD2", "-r", "-m", "m.map"});
  EXPECT_EQ(restore.exit_code, 0);
  EXPECT_NE(restore.out.find(" STAFF is assigned [ R    F ]\n     --> [D][SYS:APPS]\n"
                             "     (mapped: CREW -> STAFF)\n"
                             "NWDSMapNameToID returned 0x89fc (35324)\n"
                             "when tring to map <STAFF>\n"
                             "     (mapped: CREW -> STAFF)\n"),
            std::string::npos)
      << visible(restore.out);
  EXPECT_NE(restore.out.find(names_lacking({{"STAFF", 1, "0x89fc"}})), std::string::npos);
  EXPECT_NE(net.nwsim({"export", "OLD2"}).out.find("\"SYS:\\APPS\" T -R----F- STAFF (group)"),
            std::string::npos)
      << net.nwsim({"export", "OLD2"}).out;
}

// A long-name save moved to another volume: the new path keeps its long
// form, so each of its names is found on the target by its long name.
TEST(MigrationMap, ALongNamePathKeepsItsFormAndIsFoundByItsLongNames) {
  network net(expect_tree +
              "volume add FS1 SYS --long\n"
              "volume add FS2 SYS --long\n"
              "volume add FS2 VOL1 --long\n"
              "mkdir FS1 \"SYS:DATA\\Quarterly reports\" -p\n"
              "mkfile FS1 \"SYS:DATA\\Quarterly reports\\First quarter.txt\"\n"
              "grant FS1 \"SYS:DATA\\Quarterly reports\" CN=Staff.OU=IT.O=Acme RF\n"
              "grant FS1 \"SYS:DATA\\Quarterly reports\\First quarter.txt\" CN=Jane.OU=IT.O=Acme R\n"
              "mkdir FS2 \"VOL1:DATA\\Quarterly reports\" -p\n"
              "mkfile FS2 \"VOL1:DATA\\Quarterly reports\\First quarter.txt\"\n");
  workspace work;
  ASSERT_EQ(run_in("QVSAVE", net, work, {"-s", "FS1", "-v", "SYS", "-p", "DATA", "-l"}).exit_code,
            0);
  ASSERT_NE(work.read("TRUSTEE.DAT").find("[D]SYS:\\DATA\\Quarterly reports\r\n"),
            std::string::npos);
  work.write_bytes("m.map", "path SYS:\\DATA = VOL1:\\DATA\n");
  const run_result restore = qvload(net, work, {"-s", "FS2", "-r", "-m", "m.map"});
  EXPECT_EQ(restore.exit_code, 0);
  EXPECT_NE(restore.out.find("     --> [D][VOL1:\\DATA\\Quarterly reports]\n"
                             "     (mapped: SYS:\\DATA\\Quarterly reports -> VOL1:\\DATA\\Quarterly "
                             "reports)\n"),
            std::string::npos)
      << visible(restore.out);
  const std::string exported = net.nwsim({"export", "FS2", "VOL1:DATA"}).out;
  EXPECT_NE(exported.find("\"Quarterly reports\" T -R----F- CN=Staff.OU=IT.O=Acme\n"),
            std::string::npos)
      << exported;
  EXPECT_NE(exported.find("\"Quarterly reports\\First quarter.txt\" T -R------ "
                          "CN=Jane.OU=IT.O=Acme\n"),
            std::string::npos)
      << exported;
  EXPECT_EQ(qvcheck(net, work, {"-s", "FS2", "-m", "m.map"}).exit_code, 0);
}

}  // namespace
