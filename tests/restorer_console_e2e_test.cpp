// QVLOAD's console without -r (progress marks per line and per record) and
// with -d (every line read echoed with its number, the debug lines of the
// session and of both passes, and which echoes also reach the report).
#include <gtest/gtest.h>

#include <string>

#include "support/restorer.h"

namespace {

using namespace restorer_e2e;
using testsupport::crlf;
using testsupport::visible;

// Runs QVLOAD on small data files and compares its whole console text, and in one case the whole
// report, with a text put together from shared pieces for banner, titles and summaries. Each test
// makes a fresh network and workspace, writes one data file, runs the program and passes both
// texts through visible(). As whole texts are compared, a mark, echo or message that is out of
// order fails the test.
const std::string base_network = public_on_fs2;

const std::string admin = "[?]CN=Admin.OU=IT.O=Acme\n";

// A refusal stands on a line of its own after the marks. The last line has
// no line end: the main loop does not take it, but a marker there is a
// record the file was cut in.
TEST(RestorerConsole, ProgressMarksShowEachLineAndEachRecordOfTheMainLoop) {
  network net(base_network);
  workspace work;
  work.write_bytes("TRUSTEE.DAT", crlf("# comment\n[K]Create_Directory\n\n"
                                       "***[Data]\n[D]SYS:PUBLIC\n" +
                                       admin +
                                       "***[ R    F ]\n\n"
                                       "***[Data]\n[X]SYS:PUBLIC\n" +
                                       admin +
                                       "***[ R    F ]\n\n"
                                       "***[Data]\n[F]SYS:PUBLIC\\GONE.TXT\n" +
                                       admin + "***[ R    F ]\n") +
                                      "***[Data]");
  const run_result result = qvload(net, work, {"-s", "FS2"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(visible(result.out),
            visible(banner + trustee_pass_title + "....D" + "..E" +
                    "\n *** Record refused: kind letter other than D or F in line 10.\n" +
                    "....F" +
                    "\nFile <SYS:PUBLIC\\GONE.TXT> does not exist. Cannot assign rights.\n" +
                    "\n *** Record refused: file ends inside the record.\n" +
                    processing_complete + summary_title + trustee_summary(1, 1, 1, 0, 2) +
                    no_owner_irm_summary));
}

// Without -r a missing file is passed over without a message (and not
// counted as found), and a successful update ends its progress line.
TEST(RestorerConsole, TheOwnerPassWithoutReportShowsMarksOnly) {
  // EXPECT describes the state FS2 must reach, so the comparison at the end shows a change too
  // many as well as one missing.
  network net(base_network +
              "server add EXPECT\nvolume add EXPECT SYS\n"
              "mkdir EXPECT SYS:PUBLIC --owner CN=Admin.OU=IT.O=Acme --irm RF\n");
  workspace work;
  work.write("OWNER.IRM", "[O]Ownership\n[I]IRM\n***[Data]\n[F]SYS:PUBLIC\\GONE.TXT\n" + admin +
                              "***[ R    F ]\n\n***[Data]\n[D]SYS:PUBLIC\n" + admin +
                              "***[ R    F ]\n");
  // -t leaves out the trustee pass; -o and -i ask for the owner and the mask.
  const run_result result = qvload(net, work, {"-s", "FS2", "-t", "-o", "-i"});
  EXPECT_EQ(result.exit_code, 0);
  // Two keyword lines and the marker give the three marks before F; the blank line and the next
  // marker give the two before D.
  EXPECT_EQ(visible(result.out),
            visible(banner + owner_irm_pass_title(true, true) + "...F" + "..D" + "\n" +
                    processing_complete + summary_title + no_trustee_summary +
                    owner_irm_summary({1, 1, 1}, {}, true, true)));
  EXPECT_FALSE(work.exists("QVLOAD.RPT"));
  EXPECT_EQ(net.differences("FS2", "EXPECT"), "");
}

// Comes straight after the banner, before a file is opened; the line about restoring the primary
// connection is its counterpart at the end of the run.
const std::string debug_session =
    "Old context <OU=IT.O=Acme> saved.\n"
    "Switched context to [Root].\n"
    "oldPrimaryConnection = <1>\n\n\n";

TEST(RestorerConsole, DebugModeEchoesTheTrusteeFileAndShowsTheDebugLines) {
  network net(base_network);
  workspace work;
  // The keyword stands between the records: SYS:GONE is read before it and is only reported,
  // SYS:NEW is read after it and is created.
  work.write("TRUSTEE.DAT", "***[Data]\n[D]SYS:GONE\n" + admin + "***[ R    F ]\n\n" +
                                "[K]Create_Directory\n" + "***[Data]\n[D]SYS:NEW\n" + admin +
                                "***[ R    F ]\n");
  const run_result result = qvload(net, work, {"-s", "FS2", "-d"});
  EXPECT_EQ(result.exit_code, 0);
  // Echoes take the place of the marks and cover the lines inside a record too, so the numbers run
  // on without a gap. A record's messages follow its mask line. Both directories are counted, but
  // only SYS:NEW as assigned.
  EXPECT_EQ(
      visible(result.out),
      visible(banner + debug_session + "Opening [TRUSTEE.DAT] for input.\n" + trustee_pass_title +
              "[Line # 1] = <***[Data]>\n"
              "[Line # 2] = <[D]SYS:GONE>\n"
              "[Line # 3] = <[?]CN=Admin.OU=IT.O=Acme>\n"
              "[Line # 4] = <***[ R    F ]>\n"
              "Directory <SYS:GONE> does not exist.\n"
              "Trustee <CN=Admin.OU=IT.O=Acme> not assigned.\n"
              "NWScanFileInformation2 failed: 0x899c (35228)\n\n"
              "[Line # 5] = <>\n"
              "[Line # 6] = <[K]Create_Directory>\n"
              " ** Create_Directory **\n\n"
              "[Line # 7] = <***[Data]>\n"
              "[Line # 8] = <[D]SYS:NEW>\n"
              "[Line # 9] = <[?]CN=Admin.OU=IT.O=Acme>\n"
              "[Line # 10] = <***[ R    F ]>\n"
              "Directory <SYS:NEW> does not exist.\n"
              " >> Created <<\n" +
              processing_complete + summary_title + trustee_summary(2, 1, 0, 0) +
              no_owner_irm_summary + "Restore PrimaryConnectionID information.\n"));
}

TEST(RestorerConsole, DebugModeEchoesTheOwnerFileAndRecordsAllButTheMaskLines) {
  // SYS:PUBLIC exists, so it takes a simulated failure to bring out the scan message.
  network net(base_network + "fault add FS2 NWScanDirEntryInfo --code 0x899b\n");
  workspace work;
  work.write("OWNER.IRM", "[O]Ownership\n[I]IRM\n***[Data]\n[D]SYS:PUBLIC\n# c\n" + admin +
                              "***[ R    F ]\n\n***[Data]\n[F]SYS:PUBLIC\\GONE.TXT\n" + admin +
                              "***[ R    F ]\n");
  const run_result result = qvload(net, work, {"-s", "FS2", "-d", "-r", "-t", "-o", "-i"});
  EXPECT_EQ(result.exit_code, 0);
  const std::string title = owner_irm_pass_title(true, true);
  // The code appears in hex and decimal, 0x899b being 35227. This message puts a backslash after
  // the colon, while the one for the missing file keeps the spelling of the data file.
  const std::string scan_failed =
      "NWScanDirEntryInfo on [D][SYS:\\PUBLIC] failed: 0x899b (35227)\n\n";
  const std::string unable =
      " *** Unable to update:\n     --> [F][SYS:PUBLIC\\GONE.TXT]\n"
      " *** Above file does not exist ***\n\n";
  // Neither record changes anything, so the counts stay at zero, and the exit code is 0 all the
  // same.
  const std::string summary =
      summary_title + no_trustee_summary + owner_irm_summary({}, {}, true, true);
  EXPECT_EQ(visible(result.out),
            visible(banner + debug_session + "Opening [QVLOAD.RPT] for recording.\n" +
                    data_set_line + "Opening [OWNER.IRM] for input.\n" + title +
                    "[Line # 1] = <[O]Ownership>\n"
                    "[Line # 2] = <[I]IRM>\n"
                    "[Line # 3] = <***[Data]>\n"
                    "[Line # 4] = <[D]SYS:PUBLIC>\n"
                    "[Line # 5] = <# c>\n"
                    "[Line # 6] = <[?]CN=Admin.OU=IT.O=Acme>\n"
                    "[Line # 7] = <***[ R    F ]>\n"
                    "(this_is_a_dir = 1)\n" +
                    scan_failed +
                    "[Line # 8] = <>\n"
                    "[Line # 9] = <***[Data]>\n"
                    "[Line # 10] = <[F]SYS:PUBLIC\\GONE.TXT>\n"
                    "[Line # 11] = <[?]CN=Admin.OU=IT.O=Acme>\n"
                    "[Line # 12] = <***[ R    F ]>\n" +
                    unable + processing_complete + summary +
                    "\nReport file [QVLOAD.RPT] generated.\n"
                    "Restore PrimaryConnectionID information.\n"));
  EXPECT_EQ(visible(work.read("QVLOAD.RPT")),
            visible(crlf(report_header("FS2", "", false) + data_set_line + title +
                         "[Line # 1] = <[O]Ownership>\n"
                         "[Line # 2] = <[I]IRM>\n"
                         "[Line # 3] = <***[Data]>\n"
                         "[Line # 4] = <[D]SYS:PUBLIC>\n"
                         "[Line # 5] = <# c>\n"
                         "[Line # 6] = <[?]CN=Admin.OU=IT.O=Acme>\n" +
                         scan_failed +
                         "[Line # 8] = <>\n"
                         "[Line # 9] = <***[Data]>\n"
                         "[Line # 10] = <[F]SYS:PUBLIC\\GONE.TXT>\n"
                         "[Line # 11] = <[?]CN=Admin.OU=IT.O=Acme>\n" +
                         unable + summary + report_end)));
}

}  // namespace
