// Every numbered error of QVSAVE's trustee scan and owner/IRM scan, and a
// failing trustee scan request, made to happen through the network's faults.
// A failing entry is reported and counted, and the item's other entries are
// still recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/collector.h"

namespace {

using namespace collector_test;

// The NDS tree the non-bindery cases start from. PUBLIC has three trustees, granted in the order
// Admin, Eve, Bob, so a fault on one entry leaves others around it to check. A.TXT has one trustee
// and an owner of its own, and SUB has no trustee, so it shows up only in the owner records. The
// object IDs are fixed because the faults pick their object by --id. The messages print an ID with
// its bytes reversed: Eve's 0x0A000002 appears as 0x0200000A, which is 33554442.
const std::string nds_tree =
    "init\n"
    "server add FS1\n"
    "attach FS1\n"
    "volume add FS1 SYS\n"
    "object add O=Acme\n"
    "object add CN=Admin.O=Acme\n"
    "object add CN=Eve.O=Acme\n"
    "object add CN=Bob.O=Acme\n"
    "object add CN=Olga.O=Acme\n"
    "object id FS1 CN=Admin.O=Acme 0x0A000001\n"
    "object id FS1 CN=Eve.O=Acme 0x0A000002\n"
    "object id FS1 CN=Bob.O=Acme 0x0A000003\n"
    "object id FS1 CN=Olga.O=Acme 0x0A000004\n"
    "mkdir FS1 SYS:PUBLIC --owner CN=Admin.O=Acme --irm RF\n"
    "grant FS1 SYS:PUBLIC CN=Admin.O=Acme RF\n"
    "grant FS1 SYS:PUBLIC CN=Eve.O=Acme R\n"
    "grant FS1 SYS:PUBLIC CN=Bob.O=Acme RWF\n"
    "mkfile FS1 SYS:PUBLIC\\A.TXT --owner CN=Olga.O=Acme --irm R\n"
    "grant FS1 SYS:PUBLIC\\A.TXT CN=Admin.O=Acme RWF\n"
    "mkdir FS1 SYS:PUBLIC\\SUB --owner CN=Admin.O=Acme\n";

// The bindery counterpart. JOE is both a trustee of PUBLIC and the owner of A.TXT, so one failing
// lookup of his ID reaches the trustee scan and the owner scan in the same run. STAFF comes after
// JOE and is a group, which matters where an unresolved name keeps the kind letter of the lookup
// before it. JOE's 0x0C000001 is printed byte-reversed as 16777228.
const std::string bindery_tree =
    "init\n"
    "server add OLD311 --bindery\n"
    "attach OLD311\n"
    "volume add OLD311 SYS\n"
    "object add --server OLD311 JOE --type user\n"
    "object add --server OLD311 ANN --type user\n"
    "object add --server OLD311 STAFF --type group\n"
    "object id OLD311 JOE 0x0C000001\n"
    "object id OLD311 ANN 0x0C000002\n"
    "mkdir OLD311 SYS:PUBLIC --owner ANN --irm RF\n"
    "grant OLD311 SYS:PUBLIC JOE RF\n"
    "grant OLD311 SYS:PUBLIC STAFF R\n"
    "mkfile OLD311 SYS:PUBLIC\\A.TXT --owner JOE --irm R\n";

// Builds the count the way the expected report words it: only a count above one takes the plural,
// so 0 gives "0 error", 1 gives "1 error" and 2 gives "2 errors".
std::string counted(int count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count > 1 ? "s" : "");
}

// One row of the table below. The rows are brace-initialised by position, so the order of the
// fields must not change without changing each row. The last field has a default, which lets a row
// without debug texts stop after the four counts.
struct error_case {
  std::string name;
  bool bindery;
  // Appended after the tree's own lines, so it can refer to objects and paths that already exist.
  // Besides "fault add" it may be an ordinary command that sets up the bad state, such as an owner
  // or a grant with an ID that belongs to no object.
  std::string faults;                     // nwsim lines added to the tree
  std::vector<std::string> arguments;     // after -s SERVER
  std::vector<std::string> stdout_texts;  // each must appear on standard output
  std::vector<std::string> report_texts;  // each must appear in QVSAVE.RPT
  // The full run of records in file order. It is compared together with the start of the trailer,
  // so a missing, extra or misplaced record fails the case.
  std::string records;                    // TRUSTEE.DAT between header and trailer
  // When this is empty, OWNER.IRM is not opened and the two owner counts below are not checked
  // either.
  std::string owner_records;              // OWNER.IRM between header and trailer ("": -o off)
  // An error is counted by the kind of entry it happened on, not by its number: a failed trustee
  // scan of A.TXT gives 0 and 1, a failed lookup for a trustee of PUBLIC gives 1 and 0.
  int dir_errors, file_errors;            // trustee scan errors
  // Kept apart from the trustee scan errors because the report prints them in separate lines. The
  // failing lookup of JOE adds one to dir_errors for PUBLIC and one to owner_file_errors for
  // A.TXT.
  int owner_dir_errors, owner_file_errors;
  // Looked for in a second run of the same case, and only there; the first run does not have to
  // lack them.
  std::vector<std::string> debug_texts = {};  // each on standard output of a run with -d
};

// A rights mask is always eight characters wide here, one fixed place for each letter of SRWCEMFA
// and a blank for a right not held. RF therefore becomes blank, R, four blanks, F, blank.
const std::string d_admin = record("[D]SYS:PUBLIC", "[?]CN=Admin.O=Acme", " R    F ");
const std::string d_eve = record("[D]SYS:PUBLIC", "[?]CN=Eve.O=Acme", " R      ");
const std::string d_bob = record("[D]SYS:PUBLIC", "[?]CN=Bob.O=Acme", " RW   F ");
// A.TXT's single record. The case whose scan request fails on A.TXT is the one NDS case that
// expects it to be absent.
const std::string f_admin = record("[F]SYS:PUBLIC\\A.TXT", "[?]CN=Admin.O=Acme", " RW   F ");
// An owner record with -i given: the path, the owner and then the inherited rights mask. Without
// -i the mask line is left out, as in the row for the unknown bindery owner.
const std::string o_public = "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.O=Acme\n***[ R    F ]\n\n";
const std::string o_file = "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n[?]CN=Olga.O=Acme\n***[ R      ]\n\n";
// SUB is created without --irm, so its mask is expected with all eight rights.
const std::string o_sub = "***[Data]\n[D]SYS:PUBLIC\\SUB\n[?]CN=Admin.O=Acme\n***[SRWCEMFA]\n\n";

// The expected values also fix the order of work. The same single-use canonicalise fault drops
// trustee Admin when only -r is given, but with -o it is used up by the owner of PUBLIC, so all
// trustees survive and the owner is still written by name. In the bindery rows an unresolved name
// takes the kind letter of the previous lookup: after the group STAFF it becomes [G][Unknown].
// Negative codes are printed as 32-bit hex as well, so -601 reads 0xfffffda7.
const error_case cases[] = {
    {"ID not mappable: recorded as [Unknown]",
     false,
     "fault add FS1 NWDSMapIDToName --id 0x0A000002 --code -601\n",
     {"-r"},
     {"trustee scan error[1]:\n\nNWDSMapIDToName returned 0xfffffda7 (-601)\n"
      "NDSid = <33554442>\nobjectName mapped to [Unknown]. pathname = [SYS:PUBLIC].\n"},
     {"trustee scan error[1]:\nNWDSMapIDToName returned 0xfffffda7 (-601)\n"
      "NDSid = <33554442>\nobjectName mapped to [Unknown]. pathname = [SYS:PUBLIC].\n"
      "          [Unknown]\n          [ R      ]\n"},
     d_admin + record("[D]SYS:PUBLIC", "[?][Unknown]", " R      ") + d_bob + f_admin,
     "",
     1,
     0,
     0,
     0},
    {"first entry not canonicalisable: the others are still recorded",
     false,
     "fault add client NWDSCanonicalizeName --code -610 --times 1\n",
     {"-r"},
     {"trustee scan error[2]:\nNWDSCanonicalizeName returned 0xfffffd9e (-610)\n"},
     {"     [D]SYS:PUBLIC\ntrustee scan error[2]:\n"
      "NWDSCanonicalizeName returned 0xfffffd9e (-610)\n[SYS:PUBLIC]\n"
      "          CN=Eve.O=Acme\n"},
     d_eve + d_bob + f_admin,
     "",
     1,
     0,
     0,
     0},
    {"scan request fails",
     false,
     "fault add FS1 NWScanForTrustees --path SYS:PUBLIC\\A.TXT --code 0x8998\n",
     {"-r"},
     {" *** Error code from NWScanForTrustees 0x8998 (35224)\n"
      "     [F]SYS:PUBLIC\\A.TXT\n        (SYS:PUBLIC\\A.TXT)\n\n"},
     {" *** Error code from NWScanForTrustees 0x8998 (35224)\n"
      "     [F]SYS:PUBLIC\\A.TXT\n        (SYS:PUBLIC\\A.TXT)\n\n"},
     d_admin + d_eve + d_bob,
     "",
     0,
     1,
     0,
     0,
     {" *** Error code from NWScanForTrustees 0x8998 (35224)\n"
      "     [F]SYS:PUBLIC\\A.TXT\n        (SYS:PUBLIC\\A.TXT)\n\nVolume does not exist.\n\n"}},
    {"bindery lookup fails: entry left out, the others recorded; the owner keeps the old kind",
     true,
     "fault add OLD311 NWGetObjectName --id 0x0C000001 --code 0x8801\n",
     {"-r", "-o", "-i"},
     {"trustee scan error[4]:\nNWGetObjectName returned 0x8801 (34817)\n"
      "BINid = <16777228>\nobjectName mapped to [Unknown]\n",
      "owner/irm scan error[7]:\nNWGetObjectName returned 0x8801 (34817)\n"
      "BINid = <16777228>\nobjectName mapped to [Unknown]\n"},
     {"trustee scan error[4]:\nNWGetObjectName returned 0x8801 (34817)\n"
      "BINid = <16777228>\nobjectName mapped to [Unknown]\n[SYS:PUBLIC]\n"
      "          STAFF\n          [ R      ]\n",
      "owner/irm scan error[7]:\nNWGetObjectName returned 0x8801 (34817)\n"
      "BINid = <16777228>\nobjectName mapped to [Unknown]\n[SYS:PUBLIC\\A.TXT]\n"},
     record("[D]SYS:PUBLIC", "[G]STAFF", " R      "),
     "***[Data]\n[D]SYS:PUBLIC\n[U]ANN\n***[ R    F ]\n\n"
     "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n[G][Unknown]\n***[ R      ]\n\n",
     1,
     0,
     0,
     1},
    {"directory handle not allocated",
     false,
     "fault add FS1 NWAllocTemporaryDirectoryHandle --path SYS:PUBLIC\\SUB --code 0x899C\n",
     {"-r", "-o", "-i"},
     {"owner/irm scan error[1]:\n"},
     {"owner/irm scan error[1]:\n"
      "[SYS:PUBLIC\\SUB] NWAllocTemporaryDirectoryHandle failed: [0x899c (35228)].\n"},
     d_admin + d_eve + d_bob + f_admin,
     o_public + o_file +
         "***[Data]\n[D]SYS:PUBLIC\\SUB\n"
         "; [SYS:PUBLIC\\SUB] NWAllocTemporaryDirectoryHandle failed: [0x899c (35228)].\n"
         "[?][Unknown]\n***[????????]\n\n",
     0,
     0,
     1,
     0,
     {"owner/irm scan error[1]:\nNWAllocTemporaryDirectoryHandle failed: [0x899c (35228)].\n"}},
    {"entry information not readable",
     false,
     "fault add FS1 NWScanDirEntryInfo --path SYS:PUBLIC\\A.TXT --code 0x89FF\n",
     {"-r", "-o", "-i"},
     {"owner/irm scan error[2]:\n"},
     {"owner/irm scan error[2]:\n[A.TXT] NWScanDirEntryInfo failed: [0x89ff (35327)].\n\n"},
     d_admin + d_eve + d_bob + f_admin,
     o_public +
         "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n"
         "; [A.TXT] NWScanDirEntryInfo failed: [0x89ff (35327)].\n"
         "[?][Unknown]\n***[????????]\n\n" +
         o_sub,
     0,
     0,
     0,
     1,
     {"owner/irm scan error[2]:\n[A.TXT] NWScanDirEntryInfo failed: [0x89ff (35327)].\n"}},
    {"owner ID not mappable",
     false,
     "fault add FS1 NWDSMapIDToName --id 0x0A000004 --code -601\n",
     {"-r", "-o", "-i"},
     {"owner/irm scan error[3]:\nNWDSMapIDtoName returned 0xfffffda7 (-601)\n"
      "NDSid = <67108874>\nobjectName mapped to [Unknown]\n"},
     {"owner/irm scan error[3]:\nNWDSMapIDtoName returned 0xfffffda7 (-601)\n"
      "NDSid = <67108874>\nobjectName mapped to [Unknown]\n[SYS:PUBLIC\\A.TXT]\n"},
     d_admin + d_eve + d_bob + f_admin,
     o_public + "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n[?][Unknown]\n***[ R      ]\n\n" + o_sub,
     0,
     0,
     0,
     1},
    {"owner name not canonicalisable",
     false,
     "fault add client NWDSCanonicalizeName --code -610 --times 1\n",
     {"-r", "-o", "-i"},
     {"owner/irm scan error[4]:\n[CN=Admin.O=Acme] NWDSCanonicalizeName returned 0xfffffd9e "
      "(-610)\n"},
     {"owner/irm scan error[4]:\n[CN=Admin.O=Acme] NWDSCanonicalizeName returned 0xfffffd9e "
      "(-610)\n[SYS:PUBLIC]\n"},
     d_admin + d_eve + d_bob + f_admin,
     o_public + o_file + o_sub,
     0,
     0,
     1,
     0},
    {"bindery owner unknown",
     true,
     "owner OLD311 SYS:PUBLIC --id 0x0D0D0D0D\n",
     {"-r", "-o"},
     {"owner/irm scan error[6]:\n"},
     {"owner/irm scan error[6]:\n[SYS:PUBLIC]\n"},
     record("[D]SYS:PUBLIC", "[U]JOE", " R    F ") +
         record("[D]SYS:PUBLIC", "[G]STAFF", " R      "),
     "***[Data]\n[D]SYS:PUBLIC\n[?][Unknown]\n\n"
     "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n[U]JOE\n\n",
     0,
     0,
     1,
     0,
     {"owner/irm scan error[6]:\nNWGetObjectName (GetInfo) encountered an unknown object.\n"}},
    {"bindery object unknown: recorded as [Unknown] behind the kind letter before it",
     true,
     "grant OLD311 SYS:PUBLIC --id 0x0B0B0B0B R\n",
     {"-r"},
     {"trustee scan error[3]:\n"},
     {"          STAFF\n          [ R      ]\ntrustee scan error[3]:\n[SYS:PUBLIC]\n"
      "          [Unknown]\n          [ R      ]\n"},
     record("[D]SYS:PUBLIC", "[U]JOE", " R    F ") +
         record("[D]SYS:PUBLIC", "[G]STAFF", " R      ") +
         record("[D]SYS:PUBLIC", "[G][Unknown]", " R      "),
     "",
     1,
     0,
     0,
     0,
     {"trustee scan error[3]:\nNWGetObjectName encountered an unknown object.\n"}},
    {"NDS owner ID 0",
     false,
     "owner FS1 SYS:PUBLIC\\SUB --id 0x00000000\n",
     {"-r", "-o", "-i"},
     {"owner/irm scan error[5]:\n"},
     {"owner/irm scan error[5]:\nNo owner info: N/A reported! Owner set to [Unknown].\n"
      "[D][SYS:PUBLIC\\SUB]\n\n"},
     d_admin + d_eve + d_bob + f_admin,
     o_public + o_file +
         "***[Data]\n[D]SYS:PUBLIC\\SUB\n"
         "; No owner info: N/A reported! Owner set to [Unknown].\n"
         "[?][Unknown]\n***[SRWCEMFA]\n\n",
     0,
     0,
     1,
     0},
};

// Runs each row on a network of its own and checks the console, the report, TRUSTEE.DAT and, where
// the row has owner records, OWNER.IRM. Rows with debug texts are then run once more with -d.
TEST(CollectorErrors, EachNumberedErrorIsReportedCountedAndSurvived) {
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built afresh for each row, so faults and output files of one row cannot reach the next.
    collector_fixture net;
    // The tree has to come first: the added lines name servers, paths and IDs that it creates.
    net.build((c.bindery ? bindery_tree : nds_tree) + c.faults);
    std::vector<std::string> arguments = {"-s", c.bindery ? "OLD311" : "FS1"};
    // The bindery server is scanned with -b, which the rows do not list themselves.
    if (c.bindery) arguments.push_back("-b");
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    testsupport::run_result r = net.qvsave(arguments);
    // A scan error is not a failed run, so the exit code stays 0. Being an ASSERT, a failure here
    // leaves the whole test and the remaining rows are not run.
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // Searched for with plain newlines, while texts expected in the files are passed through crlf
    // first.
    for (const std::string& text : c.stdout_texts)
      EXPECT_NE(r.out.find(text), std::string::npos) << "missing on stdout:\n"
                                                     << text << "\nin:\n"
                                                     << r.out;
    const std::string rpt = net.file("QVSAVE.RPT");
    for (const std::string& text : c.report_texts)
      EXPECT_NE(rpt.find(testsupport::crlf(text)), std::string::npos) << "missing in the report:\n"
                                                                      << text << "\nin:\n"
                                                                      << rpt;

    // The defaults describe the FS1 run; only a bindery row has to change the server and the mode.
    header_options h;
    if (c.bindery) {
      h.server = "OLD311";
      h.bindery = true;
    }
    const std::string trustees = net.file("TRUSTEE.DAT");
    // Stops right after "# Total of ". That is enough to prove that no further record follows,
    // without repeating the trailer's counts in each row.
    const std::string expected = trustee_header(h) + c.records + "\n\n# Total of ";
    // Only as much of the file as the expected text is long gets compared. A file that is too
    // short is no problem for substr from position 0: it yields the whole file and the comparison
    // fails.
    EXPECT_EQ(testsupport::visible(trustees.substr(0, testsupport::crlf(expected).size())),
              testsupport::visible(testsupport::crlf(expected)));
    if (!c.owner_records.empty()) {
      h.owners = true;
      // Taken from the row's own arguments so that the expected header agrees with them: the row
      // for the unknown bindery owner passes -o without -i and so expects no masks.
      h.irms = std::find(c.arguments.begin(), c.arguments.end(), "-i") != c.arguments.end();
      const std::string owners = net.file("OWNER.IRM");
      // The owner records already end in a blank line, so one newline here does what two do for
      // TRUSTEE.DAT.
      const std::string expected_owners = owner_irm_header(h) + c.owner_records + "\n# Total of ";
      EXPECT_EQ(testsupport::visible(owners.substr(0, testsupport::crlf(expected_owners).size())),
                testsupport::visible(testsupport::crlf(expected_owners)));
      // Both counts are matched in one piece of text, which also fixes their order: directories
      // first, then files.
      EXPECT_NE(rpt.find(testsupport::crlf("     -- " + counted(c.owner_dir_errors, "error") +
                                           " encountered during directory scan.\n     -- " +
                                           counted(c.owner_file_errors, "error") +
                                           " encountered during file scan.\n")),
                std::string::npos);
    }
    // The report's summary: directory errors before the file total, file
    // errors before the line on TRUSTEE.DAT.
    EXPECT_NE(rpt.find(testsupport::crlf("     -- " + counted(c.dir_errors, "error") +
                                         " encountered.\n\n Total of ")),
              std::string::npos)
        << rpt;
    // The text after the count is what tells the two error lines apart. With 0 directory errors
    // and 1 file error, a search for "1 error encountered." alone would not show which total it
    // belongs to.
    EXPECT_NE(rpt.find(testsupport::crlf("     -- " + counted(c.file_errors, "error") +
                                         " encountered.\n\n [TRUSTEE.DAT]")),
              std::string::npos)
        << rpt;

    // The lines that only debug mode adds, on the same network again.
    if (!c.debug_texts.empty()) {
      // Added only after the files of the normal run have been checked, because this second run
      // writes to the same working directory.
      arguments.push_back("-d");
      // The fault has to be still active here. The rows that use --times 1 spend theirs in the
      // first run, and they have no debug texts.
      r = net.qvsave(arguments);
      ASSERT_EQ(r.exit_code, 0) << r.out;
      for (const std::string& text : c.debug_texts)
        EXPECT_NE(r.out.find(text), std::string::npos) << "missing in debug mode:\n"
                                                       << text << "\nin:\n"
                                                       << r.out;
    }
  }
}

// Makes a directory search fail at its first or at a later step, and checks that each failed
// search is named once on the console and once in the report, is counted as a directory error, and
// leaves the rest of the tree scanned.
TEST(CollectorErrors, AFailedSearchIsReportedAndCountedAndTheRunGoesOn) {
  // SUB holds a file and a directory with trustees that a failed search of
  // SUB loses: said, counted, never silent.
  const std::string tree = nds_tree +
                           "mkfile FS1 SYS:PUBLIC\\A2.TXT\n"
                           "mkfile FS1 SYS:PUBLIC\\SUB\\B.TXT\n"
                           "grant FS1 SYS:PUBLIC\\SUB\\B.TXT CN=Eve.O=Acme RW\n"
                           "mkdir FS1 SYS:PUBLIC\\SUB\\INNER\n"
                           "grant FS1 SYS:PUBLIC\\SUB\\INNER CN=Eve.O=Acme RF\n";
  // Shared by three of the cases below and also compared with later, to tell the cases that lose
  // the contents of SUB from the one that does not.
  const std::string sub_failed = " *** Search of [SYS:PUBLIC\\SUB\\*.*] failed: 0x88ff (35071)\n";
  struct search_case {
    std::string name;
    std::string faults;
    std::vector<std::string> arguments;
    std::string line;  // on the console and in the report, once per failed search
    int dir_errors;    // the failed searches, as the report's summary counts them
    // Shows how far the walk came. With SUB unreadable it is PUBLIC and SUB, so 2; when only the
    // file search of PUBLIC breaks off, INNER is reached too, so 3; with -xD it is 0, although
    // SUB's searches are still made and still fail.
    std::string dirs_scanned;
  };
  // A fault without --times hits both searches of SUB, which gives two errors. The one on
  // find-next carries --times 1, so the file search uses it up and the directory search that
  // follows runs undisturbed.
  const search_case search_cases[] = {
      // Both searches of SUB: its files and its subdirectories.
      {"network file", "fault add FS1 find-first --path SYS:PUBLIC\\SUB\\*.* --code 0x88FF\n",
       {"-r"}, sub_failed, 2, "Total of 2 directories scanned."},
      // The file search of PUBLIC fails after A.TXT; its directory search
      // still goes on to SUB.
      {"find next", "fault add FS1 find-next --path SYS:PUBLIC\\*.* --code 0x8801 --times 1\n",
       {"-r"}, " *** Search of [SYS:PUBLIC\\*.*] failed: 0x8801 (34817)\n", 1,
       "Total of 3 directories scanned."},
      {"without the directories' trustees",
       "fault add FS1 find-first --path SYS:PUBLIC\\SUB\\*.* --code 0x88FF\n",
       {"-r", "-xD"}, sub_failed, 2, "Total of 0 directories scanned."},
      {"search mode", "fault add FS1 find-first --path SYS:PUBLIC\\SUB\\*.* --code 0x88FF\n",
       {"-r", "-n", "CN=Eve.O=Acme"}, sub_failed, 2, "Total of 2 directories scanned."},
  };
  for (const search_case& c : search_cases) {
    SCOPED_TRACE(c.name);
    collector_fixture net;
    // The faults go last, after the files and directories whose loss they are to cause.
    net.build(tree + c.faults);
    std::vector<std::string> arguments = {"-s", "FS1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const testsupport::run_result r = net.qvsave(arguments);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string rpt = net.file("QVSAVE.RPT");
    // Counts the places where part occurs. The search resumes one character after the last match,
    // which is enough to move on and ends when find returns npos.
    auto count = [](const std::string& text, const std::string& part) {
      int n = 0;
      for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
      return n;
    };
    // An exact count rather than a mere find: a failure reported twice, or only once for two
    // failed searches, must not pass.
    EXPECT_EQ(count(r.out, c.line), c.dir_errors) << r.out;
    EXPECT_EQ(count(rpt, testsupport::crlf(c.line)), c.dir_errors) << rpt;
    EXPECT_NE(rpt.find(testsupport::crlf(c.dirs_scanned)), std::string::npos) << rpt;
    // With -n the summary has another layout and TRUSTEE.DAT is not written, so the checks on both
    // are left out for that case.
    const bool search_mode =
        std::find(c.arguments.begin(), c.arguments.end(), "-n") != c.arguments.end();
    if (!search_mode) {
      // The directory errors of the summary, before the file total.
      EXPECT_NE(rpt.find(testsupport::crlf("     -- " + counted(c.dir_errors, "error") +
                                           " encountered.\n\n Total of ")),
                std::string::npos)
          << rpt;
      // What SUB's searches would have found is not in the file.
      const bool sub_lost = c.line == sub_failed;
      // Works in both directions: B.TXT must be absent when SUB could not be searched and must be
      // present when only the file search of PUBLIC failed.
      EXPECT_EQ(net.file("TRUSTEE.DAT").find("SUB\\B.TXT") == std::string::npos, sub_lost);
      // The same for a directory, since the files and the subdirectories of SUB are found by
      // separate searches.
      EXPECT_EQ(net.file("TRUSTEE.DAT").find("SUB\\INNER") == std::string::npos, sub_lost);
    }
  }
}

}  // namespace
