// Ending a QVSAVE walk with ESC at a chosen item, and ZAP mode removing what
// it records behind the access code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/collector.h"

namespace {

using namespace collector_test;

// The walk meets PUBLIC, A.TXT, SUB and B.TXT in that order, and each has one trustee. The
// position of a key in the scripted input therefore picks the item at which the run stops.
const std::string tree =
    "init\n"
    "server add FS1\n"
    "attach FS1\n"
    "volume add FS1 SYS\n"
    "object add O=Acme\n"
    "object add CN=Admin.O=Acme\n"
    "object add CN=Eve.O=Acme\n"
    "mkdir FS1 SYS:PUBLIC --owner CN=Admin.O=Acme\n"
    "grant FS1 SYS:PUBLIC CN=Admin.O=Acme RF\n"
    "mkfile FS1 SYS:PUBLIC\\A.TXT --owner CN=Eve.O=Acme\n"
    "grant FS1 SYS:PUBLIC\\A.TXT CN=Eve.O=Acme RWF\n"
    "mkdir FS1 SYS:PUBLIC\\SUB --owner CN=Admin.O=Acme\n"
    "grant FS1 SYS:PUBLIC\\SUB CN=Eve.O=Acme R\n"
    "mkfile FS1 SYS:PUBLIC\\SUB\\B.TXT --owner CN=Admin.O=Acme\n"
    "grant FS1 SYS:PUBLIC\\SUB\\B.TXT CN=Admin.O=Acme SRWCEMFA\n";

// The trailer of the two data files, where # marks a comment line. QVSAVE.RPT ends with the same
// words without the #, so its expected text spells them out.
const std::string abort_comment = "\n\n# ** Process aborted by user. Data may be incomplete **\n\n";

TEST(CollectorAbort, EscAtTheThirdItemEndsTheRunWithTheTrailers) {
  collector_fixture net;
  net.build(tree);
  // Each item's poll takes one key: two harmless keys, then ESC at SUB.
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-o", "-r"}, "xy\x1b");
  // An abort ends with 1, although the files are closed with their trailers and stay in place.
  EXPECT_EQ(r.exit_code, 1);

  // One set of options feeds all three header builders. It has to mirror the command line, so
  // owners is set here because the run gets -o.
  header_options h;
  h.owners = true;
  expect_file(net.file("TRUSTEE.DAT"),
              trustee_header(h) + record("[D]SYS:PUBLIC", "[?]CN=Admin.O=Acme", " R    F ") +
                  record("[F]SYS:PUBLIC\\A.TXT", "[?]CN=Eve.O=Acme", " RW   F ") + abort_comment);
  // The owner/IRM scan of an item runs before its trustee scan polls.
  expect_file(net.file("OWNER.IRM"),
              owner_irm_header(h) + "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.O=Acme\n\n" +
                  "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n[?]CN=Eve.O=Acme\n\n" +
                  "***[Data]\n[D]SYS:PUBLIC\\SUB\n[?]CN=Admin.O=Acme\n\n" + abort_comment);
  expect_file(net.file("QVSAVE.RPT"),
              report_header(h) + " Reading Ownership  information into [OWNER.IRM].\n\n" +
                  "\n --> Current path is <SYS:PUBLIC>\n     [D]SYS:PUBLIC\n" +
                  "          CN=Admin.O=Acme\n          [ R    F ]\n" +
                  "     [F]SYS:PUBLIC\\A.TXT\n          CN=Eve.O=Acme\n          [ RW   F ]\n" +
                  "\n\n ** Process aborted by user. Data may be incomplete **\n\n");
  // The last progress line shows the last item handled whole: the
  // directory and its file, not SUB, whose trustees were never read.
  EXPECT_NE(r.out.find("\rDirectories scanned:     1     Files scanned:     1 "
                       "\n\nProcess aborted by user. Data may be incomplete.\n\n"),
            std::string::npos)
      << r.out;
  // The abort notice takes the place of the summary, so the console must not show both.
  EXPECT_EQ(r.out.find("R u n   S u m m a r y"), std::string::npos);
  // An aborted save replaces the previous one whole: nothing is left under
  // another name.
  EXPECT_EQ(net.work_files(), (std::vector<std::string>{"OWNER.IRM", "QVSAVE.RPT", "TRUSTEE.DAT"}));
}

// The ESC waits in the input from the start. If any item polled the keyboard, the run would end
// with 1 and leave the abort trailer in the file.
TEST(CollectorAbort, WithoutTheTrusteeScanTheKeyboardIsNotPolled) {
  collector_fixture net;
  net.build(tree);
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-t"}, "\x1b");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string trustees = net.file("TRUSTEE.DAT");
  EXPECT_EQ(trustees.find("aborted"), std::string::npos);
  // PUBLIC and SUB are both counted, which shows that the walk went down to its end.
  EXPECT_NE(trustees.find("# Total of 2 directories scanned.\r\n"), std::string::npos);
}

// The number is padded to two digits, so 3 gives CN=U03.O=Acme. The names then sort in numeric
// order, and no name is the beginning of another.
std::string user(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "CN=U%02d.O=Acme", n);
  return name;
}

// Builds 26 assignments: 25 users on PUBLIC, which is more than one batch of 20 can hold, and U01
// once more on A.TXT. The ZAP tests take their totals from these numbers.
std::string zap_tree() {
  std::string s =
      "init\nserver add FS1\nattach FS1\nvolume add FS1 SYS\nobject add O=Acme\n"
      "mkdir FS1 SYS:PUBLIC\n"
      "mkfile FS1 SYS:PUBLIC\\A.TXT\n";
  for (int i = 1; i <= 25; ++i) {
    // The IDs are set by hand so that a fault can name one user. The last two digits are i in
    // hexadecimal: user 10 has 0x0A00000A and user 20 has 0x0A000014. The ten characters and the
    // terminator fit the 16 bytes.
    char id[16];
    std::snprintf(id, sizeof id, "0x0A0000%02X", i);
    s += "object add " + user(i) + "\n";
    s += "object id FS1 " + user(i) + " " + id + "\n";
    s += "grant FS1 SYS:PUBLIC " + user(i) + " RF\n";
  }
  s += "grant FS1 SYS:PUBLIC\\A.TXT " + user(1) + " RWF\n";
  return s;
}

// Counts the lines that begin with at least four blanks, which is how a trustee stands in nwsim's
// show listing. The very first line is not counted, since the search needs a line break before the
// blanks.
int trustee_lines(const std::string& listing) {
  int n = 0;
  // The search goes on one character after the last hit. Starting at the hit itself would find the
  // same line for ever.
  for (std::size_t at = listing.find("\n    "); at != std::string::npos;
       at = listing.find("\n    ", at + 1))
    ++n;
  return n;
}

// The first string holds the keys typed at the prompt, ended by Enter, and the second is the
// access code set for the run. ZAP goes ahead because the two agree.
TEST(CollectorZap, TheRightCodeRemovesEveryRecordedAssignment) {
  collector_fixture net;
  net.build(zap_tree());
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-Z"}, "2468\r", "2468");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The code must not be echoed, neither at the prompt nor later in the run.
  EXPECT_EQ(r.out.find("2468"), std::string::npos);
  EXPECT_NE(r.out.find("Password accepted!\n"), std::string::npos);

  header_options h;
  h.zap = true;
  std::string trustees = trustee_header(h);
  std::string rpt = report_header(h) + "\n --> Current path is <SYS:PUBLIC>\n";
  // Both expected files grow in one loop, as each assignment is recorded in TRUSTEE.DAT and then
  // reported as cleared. The order is that of the grants.
  for (int i = 1; i <= 25; ++i) {
    trustees += record("[D]SYS:PUBLIC", "[?]" + user(i), " R    F ");
    // The report names the directory again at the start of each batch. With 20 entries to a batch,
    // that is before user 1 and before user 21.
    if (i == 1 || i == 21) rpt += "     [D]SYS:PUBLIC\n";
    rpt += "          " + user(i) + "\n          [ R    F ]\n *** cleared.\n\n";
  }
  trustees += record("[F]SYS:PUBLIC\\A.TXT", "[?]" + user(1), " RW   F ");
  rpt += "     [F]SYS:PUBLIC\\A.TXT\n          " + user(1) +
         "\n          [ RW   F ]\n *** cleared.\n\n";
  // One directory is scanned, but the line on directories with assignments says 2, the number of
  // batches that PUBLIC's 25 entries take. The cleared total is 25 for the directory and 1 for the
  // file.
  trustees +=
      trustee_trailer("Total of 1 directory scanned.", "-- 2 directories have trustee assignment.",
                      "25 assignments", "Total of 1 file scanned.",
                      "-- 1 file has trustee assignment.", "1 assignment") +
      "# Total of 26 trustee assignments cleared.\n";
  expect_file(net.file("TRUSTEE.DAT"), trustees);
  rpt +=
      "\n\n\t\t* * *   R u n   S u m m a r y   * * *\n\t\t\t     (Data Set #1)\n\n"
      " Starting path: [FS1/SYS:PUBLIC].\n"
      " *** Scanned directories and files.\n\n"
      "\n Total of 1 directory scanned.\n"
      "     -- 2 directories have trustee assignment.\n"
      "     -- Total of 25 assignments found.\n"
      "     -- 0 error encountered.\n\n"
      " Total of 1 file scanned.\n"
      "     -- 1 file has trustee assignment.\n"
      "     -- Total of 1 assignment found.\n"
      "     -- 0 error encountered.\n\n"
      " Total of 26 trustee assignments cleared.\n"
      "     -- 0 error encountered.\n"
      " [TRUSTEE.DAT] file generated for trustees data.\n"
      "\n\t\t* * *   E n d   o f   R e p o r t   * * * \n\n\n";
  expect_file(net.file("QVSAVE.RPT"), rpt);
  EXPECT_NE(r.out.find("Total of 26 trustee assignments cleared.\n     -- 0 error encountered.\n"
                       "Refer to [QVSAVE.RPT] for more info.\n\n"),
            std::string::npos)
      << r.out;
  // The server is asked as well as the files: the listing must show no trustee under PUBLIC.
  EXPECT_EQ(trustee_lines(net.nwsim({"show", "FS1", "SYS:PUBLIC"}).out), 0);
}

// Three faults pick their user by ID and the fourth picks A.TXT by path. A failed removal must
// neither stop the batch nor end the run, so the exit code stays 0.
TEST(CollectorZap, AFailedRemovalKeepsItsRecordAndTheRestIsCleared) {
  collector_fixture net;
  net.build(zap_tree() + "fault add FS1 remove-trustee --id 0x0A000003 --code 0x89FE\n" +
            "fault add FS1 remove-trustee --id 0x0A000014 --code 0x8801\n" +
            "fault add FS1 remove-trustee --id 0x0A00000A --code 0x898C\n" +
            "fault add FS1 remove-trustee --path SYS:PUBLIC\\A.TXT --code 0x8998\n");
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-Z"}, "2468\r", "2468");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // U03 and U10 fail in the first batch and U20 as its last entry: the second
  // batch is still read and cleared.
  EXPECT_NE(r.out.find("Trustee not found.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Invalid Conn. #\n"), std::string::npos);
  EXPECT_NE(r.out.find("No such volume.\n"), std::string::npos);
  // This code has no text of its own and is shown as a number, in hexadecimal and in decimal:
  // 0x898c is 35212.
  EXPECT_NE(r.out.find("Error code: 0x898c (35212)\n"), std::string::npos);
  const std::string trustees = net.file("TRUSTEE.DAT");
  // The record is written whether or not the removal works, so the save still lists all 25 users.
  for (int i = 1; i <= 25; ++i)
    EXPECT_NE(trustees.find(testsupport::crlf("[?]" + user(i) + "\n")), std::string::npos) << i;
  // 26 assignments less the 4 failed removals leave 22.
  EXPECT_NE(trustees.find("# Total of 22 trustee assignments cleared.\r\n"), std::string::npos);
  EXPECT_NE(r.out.find("     -- 4 errors encountered.\n\n"), std::string::npos) << r.out;
  const std::string left = net.nwsim({"show", "FS1", "SYS:PUBLIC"}).out;
  // The four left are U03, U10 and U20 on PUBLIC and U01 on A.TXT. The listing of the directory
  // takes in its file.
  EXPECT_EQ(trustee_lines(left), 4) << left;
  EXPECT_NE(left.find(user(3)), std::string::npos);
  EXPECT_NE(left.find(user(10)), std::string::npos);
  EXPECT_NE(left.find(user(20)), std::string::npos);
}

// A walk that passed over hidden or system entries would leave their trustees behind unrecorded.
// INSIDE.TXT has no attribute itself and shows that the walk also enters a system directory.
TEST(CollectorZap, HiddenAndSystemEntriesAreClearedAndRecordedToo) {
  collector_fixture net;
  net.build(
      "init\nserver add FS1\nattach FS1\nvolume add FS1 SYS\nobject add O=Acme\n"
      "object add CN=Eve.O=Acme\n"
      "mkdir FS1 SYS:PUBLIC\n"
      "mkfile FS1 SYS:PUBLIC\\HIDDEN.TXT --attr H\n"
      "grant FS1 SYS:PUBLIC\\HIDDEN.TXT CN=Eve.O=Acme R\n"
      "mkdir FS1 SYS:PUBLIC\\SYSDIR --attr S\n"
      "grant FS1 SYS:PUBLIC\\SYSDIR CN=Eve.O=Acme RF\n"
      "mkfile FS1 SYS:PUBLIC\\SYSDIR\\INSIDE.TXT\n"
      "grant FS1 SYS:PUBLIC\\SYSDIR\\INSIDE.TXT CN=Eve.O=Acme RW\n");
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-Z"}, "2468\r", "2468");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string trustees = net.file("TRUSTEE.DAT");
  // The path and its trustee are looked for as one piece of text, so a path recorded with some
  // other trustee does not pass.
  for (const char* path :
       {"[F]SYS:PUBLIC\\HIDDEN.TXT", "[D]SYS:PUBLIC\\SYSDIR", "[F]SYS:PUBLIC\\SYSDIR\\INSIDE.TXT"})
    EXPECT_NE(trustees.find(testsupport::crlf(std::string(path) + "\n[?]CN=Eve.O=Acme\n")),
              std::string::npos)
        << path;
  EXPECT_NE(trustees.find("# Total of 3 trustee assignments cleared.\r\n"), std::string::npos);
  // Nothing is left behind on the server.
  const std::string left = net.nwsim({"export", "FS1", "SYS:"}).out;
  // In the export, a trustee line has a T after the closing quote of the path. Searching for the
  // quote and the blanks with it keeps a T inside a name from matching.
  EXPECT_EQ(left.find("\" T "), std::string::npos) << left;
}

}  // namespace
