// QVLOAD's command line, session, run order, report file and summary, run as
// a real program: the usage text and its reasons, the session failures as the
// restorer shows them, the data files and the report that cannot be opened,
// appending to the report, migration mode, the summary's counts and plural,
// and the primary connection after a normal and an aborted run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/restorer.h"

namespace {

using namespace restorer_e2e;
using testsupport::crlf;
using testsupport::visible;

// The attach order matters: FS1 comes first and is connection 1, the primary one, and FS2 is
// connection 2. The tests of the primary connection compare with these numbers.
const std::string base_network =
    acme_admin_tree +
    "server add FS1\n"
    "server add FS2\n"
    "attach FS1\n"
    "attach FS2\n"
    "volume add FS1 SYS\n"
    "volume add FS2 SYS\n"
    "mkdir FS2 SYS:PUBLIC\n"
    "mkdir FS2 SYS:APPS\n";

// A run that reached its end without a pass.
const std::string no_pass_end =
    processing_complete + summary_title + no_trustee_summary + no_owner_irm_summary;

TEST(RestorerCommandLine, WithoutOptionsAsksForTheServerAndShowsTheUsage) {
  network net(base_network);
  workspace work;
  const run_result result = qvload(net, work, {});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(visible(result.out), visible(banner + "Must specify a server name [-s].\n" + usage));
  EXPECT_FALSE(work.exists("QVLOAD.RPT"));
}

// Letter case counts here: -t is a valid option while -T shows the usage. In "-rtT" the valid -r
// comes before the refused letter, and still no report file may appear, so the report must not be
// opened while options are being read.
TEST(RestorerCommandLine, HelpUnknownLettersAndTheCollectorsOptionsShowTheUsage) {
  network net(base_network);
  const std::vector<std::vector<std::string>> command_lines = {
      {"-s", "FS2", "-h"},      {"-s", "FS2", "-H"},
      {"-s", "FS2", "-?"},      {"-sFS2", "-x"},
      {"-s", "FS2", "-T", "x"}, {"-s", "FS2", "-U", "x"},
      {"-s", "FS2", "-p", "x"}, {"-s", "FS2", "-P", "x"},
      {"-s", "FS2", "-N", "x"}, {"-s", "FS2", "-rtT", "x"},
  };
  for (const auto& arguments : command_lines) {
    SCOPED_TRACE(arguments.back());
    // A fresh workspace for each command line, so a report file found below could only come from
    // this run.
    workspace work;
    const run_result result = qvload(net, work, arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(visible(result.out), visible(banner + usage));
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(work.exists("QVLOAD.RPT"));
  }
}

TEST(RestorerCommandLine, ABlankOrOverLongServerNameIsRefusedBeforeTheBanner) {
  network net(base_network);
  for (const std::string& name : {std::string("   "), std::string(52, 'A')}) {
    SCOPED_TRACE(name);
    workspace work;
    const run_result result = qvload(net, work, {"-s", name});
    EXPECT_EQ(result.exit_code, 0);
    // The complaint comes before the banner because it is made while the options are read. The run
    // then goes on as if no -s had been given, which adds the second message and the usage.
    EXPECT_EQ(visible(result.out), visible("Missing name for -s parameter\n" + banner +
                                           "Must specify a server name [-s].\n" + usage));
  }
}

TEST(RestorerCommandLine, TheServerNameIsTrimmedAndUpperCasedAndTheLastOneWins) {
  network net(base_network);
  workspace work;
  // FS9 does not exist, so a run that kept the first name would end with exit 1. With -t and no -o
  // there is no pass to make, and the empty workspace needs no data files.
  const run_result result = qvload(net, work, {"-s", "FS9", "-t", "-S", "  fs2 "});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(visible(result.out), visible(banner + no_pass_end));
}

TEST(RestorerSession, AClientThatIsNotLoadedStopsTheRunBeforeTheOptions) {
  network net(base_network + "client unloaded\n");
  // Even -h, which otherwise shows the usage with exit 0, gets the client message and exit 1.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-s", "FS2"}, std::vector<std::string>{"-h"}}) {
    workspace work;
    const run_result result = qvload(net, work, arguments);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(visible(result.out),
              visible("Cannot initialize NetWare API.\n"
                      "Make sure NetWare client software is loaded.\n"
                      "Network file " +
                      net.file().string() +
                      ": the workstation's client is unloaded (nwsim client loaded loads it).\n"));
  }
}

struct session_case {
  const char* name;
  // Script lines appended to base_network, so they take effect after both servers are attached.
  std::string setup;
  std::vector<std::string> arguments;
  std::string after_banner;  // the whole output after the banner
  int exit_code;
};

TEST(RestorerSession, EachFailingStepShowsItsMessagesAndEndsTheRun) {
  // The expected codes differ in width: -328 from NWDSCreateContext is shown in 16 bits, 65536 -
  // 328 = 0xfeb8, while -303 from the get and set calls is shown in 32 bits as 0xfffffed1. The
  // debug case also fixes the order of steps: the context is saved and switched to [Root] before
  // the server's connection is looked up.
  const session_case cases[] = {
      {"unicode_tables",
       "client unicode missing\n",
       {"-s", "FS2", "-t"},
       "Error in NWInitUnicodeTables: 0x887e (34942)\n"
       "Please make sure you have the unicode files on a search path.\n",
       1},
      {"context",
       "fault add client NWDSCreateContext --code -328\n",
       {"-s", "FS2", "-t"},
       "Error in NWDSCreateContext: 0xfeb8 (-328)\n",
       1},
      {"name_context",
       "fault add client NWDSGetContext --code -303\n",
       {"-s", "FS2", "-t"},
       "Error in NWDSGetContext: 0xfffffed1 (-303)\n",
       1},
      {"root_context",
       "fault add client NWDSSetContext --code -303\n",
       {"-s", "FS2", "-t"},
       "Error in NWDSSetContext to [Root]: 0xfffffed1 (-303)\n",
       1},
      // Migration mode keeps the workstation's context: no switch to [Root].
      {"no_root_switch_in_migration_mode",
       "fault add client NWDSSetContext --code -303\n",
       {"-s", "FS2", "-t", "-b"},
       "(Migration/Bindery mode - Workstation name context = <OU=IT.O=Acme>)\n\n" + no_pass_end,
       0},
      {"not_attached",
       "",
       {"-s", "fs9", "-t"},
       "Cannot get connection handle information.\n"
       "Make sure you have a connection to server [FS9]\n",
       1},
      {"not_attached_in_debug_mode",
       "",
       {"-s", "FS9", "-t", "-d"},
       "Old context <OU=IT.O=Acme> saved.\n"
       "Switched context to [Root].\n"
       "Cannot get connection handle information.\n"
       "[Error code = 0x880f (34831)]\n"
       "Make sure you have a connection to server [FS9]\n",
       1},
      {"get_primary",
       "fault add client get-primary --code 0x8831\n",
       {"-s", "FS2", "-t"},
       "Cannot GET PrimaryConnectionID information.\n",
       1},
      {"set_primary",
       "fault add client set-primary --code 0x8801\n",
       {"-s", "FS2", "-t"},
       "Cannot SET PrimaryConnectionID information.\n",
       1},
  };
  for (const session_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds its own network, so a fault set for one cannot reach the next.
    network net(base_network + c.setup);
    workspace work;
    const run_result result = qvload(net, work, c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    // The whole output is compared, so a run that went on past its failing step would be caught by
    // the extra text.
    EXPECT_EQ(visible(result.out), visible(banner + c.after_banner));
  }
}

// The primary connection at set-up, as the debug line of the next run shows it.
std::string primary_seen_by_next_run(const network& net) {
  // This starts another QVLOAD run, in a workspace of its own so that the caller's files stay as
  // they are. The run must get as far as reading the primary connection, which is why it names an
  // attached server.
  workspace work;
  const run_result result = qvload(net, work, {"-s", "FS2", "-t", "-d"});
  const std::string key = "oldPrimaryConnection = <";
  const std::size_t at = result.out.find(key);
  // Without the debug line the whole output is returned, so the caller's comparison fails and
  // shows what the run printed.
  if (at == std::string::npos) return "none: " + result.out;
  // Takes the text between the angle brackets: "oldPrimaryConnection = <2>" gives "2".
  return result.out.substr(at + key.size(), result.out.find('>', at) - at - key.size());
}

TEST(RestorerRun, ANormalEndPutsThePrimaryConnectionBack) {
  network net(base_network);
  workspace work;
  EXPECT_EQ(qvload(net, work, {"-s", "FS2", "-t"}).exit_code, 0);
  EXPECT_EQ(primary_seen_by_next_run(net), "1");
}

TEST(RestorerRun, AMissingTrusteeFileEndsTheRunWithTheAbortNotice) {
  network net(base_network);
  workspace work;
  const run_result result = qvload(net, work, {"-s", "FS2", "-r"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(
      visible(result.out),
      visible(banner + data_set_line + "Error opening [TRUSTEE.DAT] for input.\n" + abort_notice));
  // The report is opened before the data file, so it already holds its header and the data set
  // line when the run aborts, and the abort notice closes it.
  EXPECT_EQ(visible(work.read("QVLOAD.RPT")),
            visible(crlf(report_header("FS2", "", false) + data_set_line + report_abort_notice)));
  // The run ended early: the target server stays the primary connection.
  EXPECT_EQ(primary_seen_by_next_run(net), "2");
}

TEST(RestorerRun, AMissingOwnerFileEndsTheRunWithTheAbortNotice) {
  network net(base_network);
  workspace work;
  // -t leaves out the trustee pass; without it the missing TRUSTEE.DAT would end the run first. -d
  // adds the "Opening" line.
  const run_result result = qvload(net, work, {"-s", "FS2", "-t", "-o", "-d"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("Opening [OWNER.IRM] for input.\n"
                            "Error opening [OWNER.IRM] for input.\n" +
                            abort_notice),
            std::string::npos)
      << visible(result.out);
}

TEST(RestorerReport, AReportThatCannotBeOpenedEndsTheRunBeforeAnyChange) {
  network net(base_network);
  workspace work;
  // A directory under the report's name makes opening it for output fail.
  std::filesystem::create_directory(work.path() / "QVLOAD.RPT");
  // A record that could be restored, so the missing trustee at the end shows that the run stopped
  // in time and not that there was nothing to do.
  work.write("TRUSTEE.DAT", "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.OU=IT.O=Acme\n***[SRWCEMFA]\n");
  const run_result result = qvload(net, work, {"-s", "FS2", "-r"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(visible(result.out),
            visible(banner + "Error opening [QVLOAD.RPT] for output. File busy?\n"));
  EXPECT_EQ(net.show("FS2").find("CN=Admin"), std::string::npos) << net.show("FS2");
}

// A report the disk cannot hold is never announced as generated: the restore
// itself has happened, so its changes stand, and the run ends with exit 1.
TEST(RestorerReport, AReportThatCannotBeWrittenIsAFailureNotGenerated) {
  // /dev/full can be opened but refuses what is written to it with "No space left on device", so
  // the failure comes after the report was opened successfully.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  network net(base_network);
  workspace work;
  std::filesystem::create_symlink("/dev/full", work.path() / "QVLOAD.RPT");
  work.write("TRUSTEE.DAT", "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.OU=IT.O=Acme\n***[SRWCEMFA]\n");
  const run_result result = qvload(net, work, {"-s", "FS2", "-r"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("\nError writing [QVLOAD.RPT]: No space left on device.\n"),
            std::string::npos)
      << visible(result.out);
  EXPECT_EQ(result.out.find("generated"), std::string::npos) << visible(result.out);
  // The trustee must be there although the exit code is 1.
  EXPECT_NE(net.show("FS2").find("CN=Admin"), std::string::npos) << net.show("FS2");
  // Ended after the summary, not aborted: the primary connection is put back.
  EXPECT_EQ(primary_seen_by_next_run(net), "1");
}

TEST(RestorerReport, AppendingKeepsWhatTheReportHeldAndCreatesAMissingOne) {
  network net(base_network);
  const std::string report = report_header("FS2", "", false) + data_set_line + summary_title +
                             no_trustee_summary + no_owner_irm_summary + report_end;
  {
    workspace work;
    // The old text brings its own line ending, so below only the new report goes through crlf.
    work.write_bytes("QVLOAD.RPT", "earlier run\r\n");
    EXPECT_EQ(qvload(net, work, {"-s", "FS2", "-t", "-r", "-a"}).exit_code, 0);
    EXPECT_EQ(visible(work.read("QVLOAD.RPT")), visible("earlier run\r\n" + crlf(report)));
  }
  {
    workspace work;
    // Here -a stands before -r and no report exists yet: the order of the two does not matter, and
    // the lines -d adds on the screen stay out of the report.
    EXPECT_EQ(qvload(net, work, {"-s", "FS2", "-t", "-a", "-r", "-d"}).exit_code, 0);
    EXPECT_EQ(visible(work.read("QVLOAD.RPT")), visible(crlf(report)));
  }
  {
    // Without -r the report is never touched.
    workspace work;
    work.write_bytes("QVLOAD.RPT", "earlier run\r\n");
    EXPECT_EQ(qvload(net, work, {"-s", "FS2", "-t", "-a"}).exit_code, 0);
    EXPECT_EQ(work.read("QVLOAD.RPT"), "earlier run\r\n");
  }
}

TEST(RestorerReport, MigrationModeShowsAndRecordsTheWorkstationContext) {
  network net(base_network);
  workspace work;
  const run_result result = qvload(net, work, {"-s", "FS2", "-t", "-b", "-3", "-r"});
  EXPECT_EQ(result.exit_code, 0);
  const std::string summary = summary_title + no_trustee_summary + no_owner_irm_summary;
  // The context line and the completion notice belong to the screen. The report carries the
  // context in its header instead, so the expected text below has neither line.
  EXPECT_EQ(visible(result.out),
            visible(banner + data_set_line +
                    "(Migration/Bindery mode -  [3x mode] Workstation name context = "
                    "<OU=IT.O=Acme>)\n\n" +
                    processing_complete + summary + "\nReport file [QVLOAD.RPT] generated.\n"));
  EXPECT_EQ(visible(work.read("QVLOAD.RPT")),
            visible(crlf(report_header("FS2", "OU=IT.O=Acme", true) + data_set_line + summary +
                         report_end)));
}

TEST(RestorerReport, TheSummaryCountsFoundMadeAndErrorsWithTheirPlural) {
  network net(base_network);
  workspace work;
  const std::string admin = "[?]CN=Admin.OU=IT.O=Acme\n";
  // Only PUBLIC and APPS exist on FS2. GONE, LOST and the file GONE.TXT do not, which gives two
  // failures among the directories and one among the files.
  work.write("TRUSTEE.DAT", "***[Data]\n[D]SYS:PUBLIC\n" + admin + "***[ R    F ]\n\n" +
                                "***[Data]\n[D]SYS:APPS\n" + admin + "***[ R    F ]\n\n" +
                                "***[Data]\n[D]SYS:GONE\n" + admin + "***[ R    F ]\n\n" +
                                "***[Data]\n[D]SYS:LOST\n" + admin + "***[ R    F ]\n\n" +
                                "***[Data]\n[F]SYS:PUBLIC\\GONE.TXT\n" + admin +
                                "***[ R    F ]\n\n");
  const run_result result = qvload(net, work, {"-s", "FS2", "-r"});
  // Records that cannot be restored are counted but do not change the exit code.
  EXPECT_EQ(result.exit_code, 0);
  // Four directories found and two made leave 2 errors; one file found and none made leaves 1
  // error.
  const std::string summary = summary_title + trustee_summary(4, 2, 1, 0) + no_owner_irm_summary;
  const std::string report = crlf(summary + report_end);
  const std::string written = work.read("QVLOAD.RPT");
  // Must stop the test here: with a shorter report the unsigned subtraction below would wrap
  // around and substr would throw.
  ASSERT_GE(written.size(), report.size());
  EXPECT_EQ(visible(written.substr(written.size() - report.size())), visible(report));
  // These two look at the expected text, not at the output. They make sure the helper really
  // spells both the plural and the singular, which the comparison above then ties to the report.
  EXPECT_NE(summary.find("*** 2 errors.\n\n"), std::string::npos);
  EXPECT_NE(summary.find("*** 1 error.\n"), std::string::npos);
}

}  // namespace
