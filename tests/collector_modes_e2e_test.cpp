// QVSAVE's modes: bindery names, no trustee scan (-t), long names (-l),
// reporting on one object (-n) and appending to the report (-a).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/collector.h"

namespace {

using namespace collector_test;

// Closes the report of a normal run. The report of a search with -n ends without it.
const std::string end_of_report = "\n\t\t* * *   E n d   o f   R e p o r t   * * * \n\n\n";

// Builds the summary's opening lines for a run that scanned both directories and files. The start
// path is given without the closing full stop, which is added here. A run with -xF words the last
// line differently and has to spell out its summary itself.
std::string summary_head(const std::string& start, const std::string& extra = "") {
  return "\n\n\t\t* * *   R u n   S u m m a r y   * * *\n\t\t\t     (Data Set #1)\n\n"
         " Starting path: [" +
         start + "].\n" + extra + " *** Scanned directories and files.\n\n";
}

// Covers each way a bindery name can come out: user, group, supervisor, an object of another type,
// and an ID that belongs to no object, both as trustees and, in part, as owners.
TEST(CollectorModes, BinderyUsersGroupsUnknownObjectsAndNoBatchLines) {
  collector_fixture net;
  // SUPERVISOR is used without being added first. PRINTQ is neither a user nor a group, 0x0B0B0B0B
  // matches no object, and ORPHAN.TXT is created without an owner. The order of the grants is the
  // order of the expected records.
  net.build(
      "init\n"
      "server add OLD311 --bindery\n"
      "attach OLD311\n"
      "volume add OLD311 SYS\n"
      "object add --server OLD311 JOE --type user\n"
      "object add --server OLD311 STAFF --type group\n"
      "object add --server OLD311 PRINTQ --type 0x0003\n"
      "mkdir OLD311 SYS:PUBLIC --owner JOE --irm RF\n"
      "grant OLD311 SYS:PUBLIC STAFF RF\n"
      "grant OLD311 SYS:PUBLIC SUPERVISOR SRWCEMFA\n"
      "grant OLD311 SYS:PUBLIC --id 0x0B0B0B0B R\n"
      "grant OLD311 SYS:PUBLIC PRINTQ RWF\n"
      "mkfile OLD311 SYS:PUBLIC\\LOGIN.EXE --owner SUPERVISOR\n"
      "grant OLD311 SYS:PUBLIC\\LOGIN.EXE JOE RF\n"
      "mkfile OLD311 SYS:PUBLIC\\ORPHAN.TXT\n");
  // The server is given in lower case on purpose; the files must name it OLD311. -i is left out,
  // so the mask set on PUBLIC must not appear anywhere.
  testsupport::run_result r = net.qvsave({"-s", "old311", "-b", "-o", "-r", "-f"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  header_options h;
  h.server = "OLD311";
  h.bindery = true;
  h.owners = true;
  // A name that cannot be found keeps the kind letter of the lookup before it.
  std::string trustees = trustee_header(h);
  trustees += record("[D]SYS:PUBLIC", "[G]STAFF", " R    F ");
  trustees += record("[D]SYS:PUBLIC", "[U][Supervisor][BIN]", "SRWCEMFA");
  // The lookup just before this one was SUPERVISOR, a user, hence [U]. Had the grant come right
  // after STAFF, the letter would be [G].
  trustees += record("[D]SYS:PUBLIC", "[U][Unknown]", " R      ");
  // An object that is found but is neither user nor group gets the question mark, so this is not
  // an error and is not counted as one.
  trustees += record("[D]SYS:PUBLIC", "[?]PRINTQ", " RW   F ");
  trustees += record("[F]SYS:PUBLIC\\LOGIN.EXE", "[U]JOE", " R    F ");
  // The unknown trustee counts as an assignment like the others, which makes four on PUBLIC.
  // ORPHAN.TXT is scanned but has no trustee, so one file out of two has an assignment.
  trustees += trustee_trailer(
      "Total of 1 directory scanned.", "-- 1 directory has trustee assignment.", "4 assignments",
      "Total of 2 files scanned.", "-- 1 file has trustee assignment.", "1 assignment");
  expect_file(net.file("TRUSTEE.DAT"), trustees);

  std::string owners = owner_irm_header(h);
  // Without -i a record ends after the owner; there is no line for the mask.
  owners += "***[Data]\n[D]SYS:PUBLIC\n[U]JOE\n\n";
  owners += "***[Data]\n[F]SYS:PUBLIC\\LOGIN.EXE\n[U][Supervisor][BIN]\n\n";
  // ORPHAN.TXT has no trustee and so no record in TRUSTEE.DAT, but the owner scan still writes one
  // for it.
  owners += "***[Data]\n[F]SYS:PUBLIC\\ORPHAN.TXT\n[U][Unknown]\n\n";
  // These are the owner scan's own errors. The unknown trustee on PUBLIC does not count here, so
  // directories stay at 0 and only ORPHAN.TXT gives 1.
  owners +=
      "\n# Total of 1 directory scanned.\n#      -- 0 error encountered.\n"
      "# Total of 2 files scanned.\n#      -- 1 error encountered.\n"
      "\n#                            *** End of Report ***\n";
  expect_file(net.file("OWNER.IRM"), owners);

  // The report follows the order of the scan, with each error placed directly before the entry it
  // concerns.
  std::string rpt = report_header(h);
  rpt += " Reading Ownership  information into [OWNER.IRM].\n\n";
  rpt += "\n --> Current path is <SYS:PUBLIC>\n";
  // The path is printed once and its trustees follow below it, without the kind letters that
  // TRUSTEE.DAT carries.
  rpt += "     [D]SYS:PUBLIC\n";
  rpt += "          STAFF\n          [ R    F ]\n";
  rpt += "          [Supervisor][BIN]\n          [SRWCEMFA]\n";
  // Only the number and the path appear in the report, and the entry itself still follows as
  // [Unknown].
  rpt += "trustee scan error[3]:\n[SYS:PUBLIC]\n";
  rpt += "          [Unknown]\n          [ R      ]\n";
  rpt += "          PRINTQ\n          [ RW   F ]\n";
  rpt += "     [F]SYS:PUBLIC\\LOGIN.EXE\n          JOE\n          [ R    F ]\n";
  // This error is the only trace of ORPHAN.TXT in the body of the report, since a file without
  // trustees gets no line of its own.
  rpt += "owner/irm scan error[6]:\n[SYS:PUBLIC\\ORPHAN.TXT]\n";
  rpt += summary_head("OLD311/SYS:PUBLIC");
  // Trustee errors and owner errors are summed separately: the trustee scan has one for
  // directories and none for files, the owner scan the reverse. Adding the two together would
  // break these lines.
  rpt +=
      "\n Total of 1 directory scanned.\n"
      "     -- 1 directory has trustee assignment.\n"
      "     -- Total of 4 assignments found.\n"
      "     -- 1 error encountered.\n\n"
      " Total of 2 files scanned.\n"
      "     -- 1 file has trustee assignment.\n"
      "     -- Total of 1 assignment found.\n"
      "     -- 0 error encountered.\n\n"
      " [TRUSTEE.DAT] file generated for trustees data.\n"
      " [OWNER.IRM] file generated for Ownership data.\n"
      "     -- 0 error encountered during directory scan.\n"
      "     -- 1 error encountered during file scan.\n";
  rpt += end_of_report;
  expect_file(net.file("QVSAVE.RPT"), rpt);

  // lrights takes NDS names: the batch file stays empty, and the run says so.
  EXPECT_TRUE(net.has_file("batchjob.bat"));
  // -f was given, so the file is created, but it has to hold nothing at all.
  EXPECT_EQ(net.file("batchjob.bat"), "");
  EXPECT_NE(r.out.find("(Operating in Bindery Mode)\n\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Bindery mode: no lines are written to batchjob.bat"), std::string::npos);
  // Both numbered errors must reach the console as well, not just the report.
  EXPECT_NE(r.out.find("trustee scan error[3]:\n"), std::string::npos);
  EXPECT_NE(r.out.find("owner/irm scan error[6]:\n"), std::string::npos);
}

// Two directories and two files with four assignments in all: two on PUBLIC, one on each file,
// none on SUB. Three of them are Admin's. The tests below derive their totals from this.
const std::string small_tree =
    "init\n"
    "server add FS1\n"
    "attach FS1\n"
    "volume add FS1 SYS\n"
    "object add O=Acme\n"
    "object add CN=Admin.O=Acme\n"
    "object add CN=Eve.O=Acme\n"
    "mkdir FS1 SYS:PUBLIC\n"
    "grant FS1 SYS:PUBLIC CN=Admin.O=Acme RF\n"
    "grant FS1 SYS:PUBLIC CN=Eve.O=Acme R\n"
    "mkfile FS1 SYS:PUBLIC\\A.TXT\n"
    "grant FS1 SYS:PUBLIC\\A.TXT CN=Admin.O=Acme RWF\n"
    "mkdir FS1 SYS:PUBLIC\\SUB\n"
    "mkfile FS1 SYS:PUBLIC\\SUB\\B.TXT\n"
    "grant FS1 SYS:PUBLIC\\SUB\\B.TXT CN=Admin.O=Acme SRWCEMFA\n";

// With -t the tree is still walked and counted, but no assignment is read.
TEST(CollectorModes, NoTrusteeScanWritesTheBoxInPlaceOfRecords) {
  collector_fixture net;
  net.build(small_tree);
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-t", "-r"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Expected twice: in TRUSTEE.DAT where the records would be, and in the report after the
  // summary.
  const std::string box =
      "\n #############################################\n"
      " ### No trustee assignments were collected ###\n"
      " ###  because the -t option was specified  ###\n"
      " ### or  no TrusteeFile filename was found ###\n"
      " ###            for a given 'set'.         ###\n"
      " #############################################\n\n";
  header_options h;
  // The totals show that the walk took place: 2 directories and 2 files are counted, while the
  // four assignments in the tree give 0 throughout.
  expect_file(net.file("TRUSTEE.DAT"),
              trustee_header(h) + box +
                  trustee_trailer("Total of 2 directories scanned.",
                                  "-- 0 directory has trustee assignment.", "0 assignment",
                                  "Total of 2 files scanned.", "-- 0 file has trustee assignment.",
                                  "0 assignment"));
  // The summary follows the header directly. The lines for the current path and for the trustees
  // belong to the trustee scan, so none are expected although -r is given.
  std::string rpt = report_header(h) + summary_head("FS1/SYS:PUBLIC");
  // The box takes the place of the line that says TRUSTEE.DAT was generated.
  rpt +=
      "\n Total of 2 directories scanned.\n"
      "     -- 0 directory has trustee assignment.\n"
      "     -- Total of 0 assignment found.\n"
      "     -- 0 error encountered.\n\n"
      " Total of 2 files scanned.\n"
      "     -- 0 file has trustee assignment.\n"
      "     -- Total of 0 assignment found.\n"
      "     -- 0 error encountered.\n\n" +
      box + end_of_report;
  expect_file(net.file("QVSAVE.RPT"), rpt);
  // Without the trustee scan there is no progress line.
  EXPECT_EQ(r.out.find("Directories scanned:"), std::string::npos);
}

// Uses two volumes on one server, only one of them with long names, and runs -l on each, because
// the form of the paths depends on the volume as well as on the option.
TEST(CollectorModes, LongNamesOnALongVolumeAndEightThreeElsewhere) {
  collector_fixture net;
  // The paths with blanks are quoted in the script so that each stays one argument. PUBLIC has an
  // owner but no trustee, which keeps it out of TRUSTEE.DAT and in OWNER.IRM.
  net.build(
      "init\n"
      "server add FS1\n"
      "attach FS1\n"
      "volume add FS1 SYS --long\n"
      "volume add FS1 DATA\n"
      "object add O=Acme\n"
      "object add CN=Admin.O=Acme\n"
      "mkdir FS1 SYS:PUBLIC --owner CN=Admin.O=Acme\n"
      "mkdir FS1 \"SYS:PUBLIC\\Long directory\" --owner CN=Admin.O=Acme\n"
      "grant FS1 \"SYS:PUBLIC\\Long directory\" CN=Admin.O=Acme RF\n"
      "mkfile FS1 \"SYS:PUBLIC\\Long directory\\Read me.txt\" --owner CN=Admin.O=Acme\n"
      "grant FS1 \"SYS:PUBLIC\\Long directory\\Read me.txt\" CN=Admin.O=Acme R\n"
      "mkdir FS1 DATA:APPS --owner CN=Admin.O=Acme\n"
      "grant FS1 DATA:APPS CN=Admin.O=Acme R\n");
  // No volume is named, and the expected files hold entries of SYS only.
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-l", "-o", "-f"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  header_options h;
  h.long_names = true;
  h.owners = true;
  std::string trustees = trustee_header(h);
  // A long path has a backslash after the colon, SYS:\PUBLIC, where the short form is SYS:PUBLIC.
  trustees += record("[D]SYS:\\PUBLIC\\Long directory", "[?]CN=Admin.O=Acme", " R    F ");
  trustees +=
      record("[F]SYS:\\PUBLIC\\Long directory\\Read me.txt", "[?]CN=Admin.O=Acme", " R      ");
  // PUBLIC is scanned but has no trustee, so only one of the two directories counts as having an
  // assignment.
  trustees += trustee_trailer(
      "Total of 2 directories scanned.", "-- 1 directory has trustee assignment.", "1 assignment",
      "Total of 1 file scanned.", "-- 1 file has trustee assignment.", "1 assignment");
  expect_file(net.file("TRUSTEE.DAT"), trustees);
  std::string owners = owner_irm_header(h);
  // Owner records are written for each entry scanned, so PUBLIC appears here in spite of having no
  // trustee.
  owners += "***[Data]\n[D]SYS:\\PUBLIC\n[?]CN=Admin.O=Acme\n\n";
  owners += "***[Data]\n[D]SYS:\\PUBLIC\\Long directory\n[?]CN=Admin.O=Acme\n\n";
  owners += "***[Data]\n[F]SYS:\\PUBLIC\\Long directory\\Read me.txt\n[?]CN=Admin.O=Acme\n\n";
  owners +=
      "\n# Total of 2 directories scanned.\n#      -- 0 error encountered.\n"
      "# Total of 1 file scanned.\n#      -- 0 error encountered.\n"
      "\n#                            *** End of Report ***\n";
  expect_file(net.file("OWNER.IRM"), owners);
  // Read alone: blank, blank, R and twelve blanks between the path's blank
  // and " /name=."; a path with blanks stays one argument, in quotes.
  expect_file(net.file("batchjob.bat"),
              std::string("lrights \"SYS:\\PUBLIC\\Long directory\"   R         F   "
                          "/name=.CN=Admin.O=Acme\n") +
                  "lrights \"SYS:\\PUBLIC\\Long directory\\Read me.txt\"   R" +
                  std::string(13, ' ') + "/name=.CN=Admin.O=Acme\n");

  // A volume without the LONG name space keeps its 8.3 paths.
  r = net.qvsave({"-s", "fs1", "-l", "-v", "DATA", "-p", "APPS"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The header still announces long names, because that follows from -l and not from what the
  // volume can do. Only the records fall back to short paths.
  header_options d;
  d.long_names = true;
  d.volume = "DATA:";
  // The start path is put together from -v and -p, without a backslash after the colon.
  d.start_path = "DATA:APPS";
  // The run has no -a, and TRUSTEE.DAT holds just the one record of this volume; nothing of the
  // earlier SYS run may be left in it.
  expect_file(
      net.file("TRUSTEE.DAT"),
      trustee_header(d) + record("[D]DATA:APPS", "[?]CN=Admin.O=Acme", " R      ") +
          trustee_trailer("Total of 1 directory scanned.", "-- 1 directory has trustee assignment.",
                          "1 assignment", "Total of 0 files scanned.",
                          "-- 0 file has trustee assignment.", "0 assignment"));
}

// With -n the run only reports. The options for owners, masks and the batch file are all passed as
// well, to show that they add nothing to the output.
TEST(CollectorModes, SearchModeReportsOneObjectAndLeavesTrusteeDatAlone) {
  collector_fixture net;
  net.build(small_tree);
  // Written beforehand so that the check can tell a file left alone from one that was emptied or
  // rewritten.
  testsupport::write_file(net.work_file("TRUSTEE.DAT"), "kept\r\n");
  // The name is given without types. The report must show it completed to CN=Admin.O=Acme, which
  // is also the form it is matched in.
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-n", "Admin.Acme", "-r", "-o", "-i", "-f"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(net.file("TRUSTEE.DAT"), "kept\r\n");
  // In spite of -o and -i, no owner file may be created.
  EXPECT_FALSE(net.has_file("OWNER.IRM"));
  EXPECT_EQ(net.file("batchjob.bat"), "");

  // Written out in full, since the lines after the data set number belong to search mode: they
  // name the object and the start path.
  std::string rpt = "# QVSAVE Version 3.12\n";
  rpt += std::string("# File (QVSAVE.RPT) created on ") + fixed_date + " at " + fixed_time +
         ".\n# Source server <FS1>\n[S]NDS_Mode\n#\n"
         "# Directories were scanned.\n# Files were scanned.\n#\n"
         "# *** Data Set #1 ***\n#\n\n\n"
         "\n\n Reporting directory/file trustee information for [CN=Admin.O=Acme].\n"
         " Starting path is [FS1/SYS:PUBLIC]\n\n";
  // One line for each match, mask first and then the path. Eve's assignment on PUBLIC is passed
  // over, and SUB has no line because Admin is not a trustee there.
  rpt += "     [ R    F ] SYS:PUBLIC\n";
  rpt += "     [ RW   F ] SYS:PUBLIC\\A.TXT\n";
  rpt += "     [SRWCEMFA] SYS:PUBLIC\\SUB\\B.TXT\n";
  rpt += summary_head("FS1/SYS:PUBLIC");
  // Search mode gives one total for directories and files together: one match on PUBLIC and one on
  // each of the two files make 3. The counts per kind are missing, and so is the closing
  // end-of-report line.
  rpt +=
      "\n Total of 2 directories scanned.\n"
      " Total of 2 files scanned.\n"
      "     -- Total of 3 assignments found.\n\n"
      "     -- 0 error encountered.\n"
      " [TRUSTEE.DAT] file generated for trustees data.\n";
  expect_file(net.file("QVSAVE.RPT"), rpt);
  // The console text differs slightly from the report's: no blank at the start of the lines, and a
  // full stop after the start path.
  EXPECT_NE(r.out.find("Reporting directory/file trustee information for [CN=Admin.O=Acme].\n"
                       "Starting path is [FS1/SYS:PUBLIC].\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("     -- Total of 3 assignments found.\n\n\n"), std::string::npos);
}

// Runs searches against one NDS and one bindery tree, including names that must find nothing, so
// that a change in which form of a name is compared shows up either as a lost match or as an extra
// one.
TEST(CollectorModes, SearchModeComparesTheMappedNameOfEachTrustee) {
  // The supervisor's mapped name is [Supervisor] (stored as
  // [Supervisor][BIN]) and [Public]'s is [Public] (stored as [Public][NDS]):
  // the search finds them by the mapped name, not by the stored one.
  const std::string nds =
      "init\nserver add FS1\nattach FS1\nvolume add FS1 SYS\n"
      "object add O=Acme\nobject add CN=Eve.O=Acme\n"
      "mkdir FS1 SYS:PUBLIC\n"
      "grant FS1 SYS:PUBLIC [Supervisor] SRWCEMFA\n"
      "grant FS1 SYS:PUBLIC [Public] RF\n"
      "grant FS1 SYS:PUBLIC CN=Eve.O=Acme R\n"
      "mkfile FS1 SYS:PUBLIC\\A.TXT\n"
      "grant FS1 SYS:PUBLIC\\A.TXT [Public] R\n";
  // Has the supervisor and one user on the same directory, so each bindery search has one entry to
  // find and one to pass over, or none to find at all.
  const std::string bindery =
      "init\nserver add OLD311 --bindery\nattach OLD311\nvolume add OLD311 SYS\n"
      "object add --server OLD311 JOE --type user\n"
      "mkdir OLD311 SYS:PUBLIC\n"
      "grant OLD311 SYS:PUBLIC SUPERVISOR SRWCEMFA\n"
      "grant OLD311 SYS:PUBLIC JOE RF\n";
  struct search_case {
    std::string script;
    // The order matters below: the server must be the second element and the searched name the
    // last one.
    std::vector<std::string> arguments;
    std::string search_name;  // as the report names it
    std::string found;        // the report's lines for the matches
    // Holds the count with its noun, because the wording changes with it: "0 assignment", "1
    // assignment", "2 assignments".
    std::string total;
  };
  // A typeless NDS name is completed before the search, so Eve.Acme is reported as CN=Eve.O=Acme.
  // Names in brackets and names that already carry a type are reported as typed, and so is a
  // bindery name, even where the match ignores case: joe finds JOE but stays joe in the heading.
  const search_case cases[] = {
      {nds,
       {"-s", "fs1", "-n", "[supervisor]"},
       "[supervisor]",
       "     [SRWCEMFA] SYS:PUBLIC\n",
       "1 assignment"},
      {nds,
       {"-s", "fs1", "-n", "[Public]"},
       "[Public]",
       "     [ R    F ] SYS:PUBLIC\n     [ R      ] SYS:PUBLIC\\A.TXT\n",
       "2 assignments"},
      // Its canonical name is not what the search compares with.
      {nds, {"-s", "fs1", "-n", "O=[Supervisor]"}, "O=[Supervisor]", "", "0 assignment"},
      {nds,
       {"-s", "fs1", "-n", "Eve.Acme"},
       "CN=Eve.O=Acme",
       "     [ R      ] SYS:PUBLIC\n",
       "1 assignment"},
      // Bindery names are compared as given, without case; the supervisor
      // only under its stored name.
      {bindery,
       {"-s", "old311", "-b", "-n", "joe"},
       "joe",
       "     [ R    F ] SYS:PUBLIC\n",
       "1 assignment"},
      {bindery, {"-s", "old311", "-b", "-n", "Supervisor"}, "Supervisor", "", "0 assignment"},
      {bindery,
       {"-s", "old311", "-b", "-n", "[supervisor][bin]"},
       "[supervisor][bin]",
       "     [SRWCEMFA] SYS:PUBLIC\n",
       "1 assignment"},
  };
  for (const search_case& c : cases) {
    // The last argument is the searched name, which identifies the case in a failure message.
    SCOPED_TRACE(c.arguments.back());
    collector_fixture net;
    net.build(c.script);
    // A copy, so that -r can be added without touching the table, whose rows end with the searched
    // name.
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("-r");
    testsupport::run_result r = net.qvsave(arguments);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string rpt = net.file("QVSAVE.RPT");
    // Runs without a gap from the heading over the matches to the summary. A match too many would
    // push the summary away and fail the search, and a case with no matches proves that nothing is
    // listed.
    const std::string expected = " Reporting directory/file trustee information for [" +
                                 c.search_name + "].\n Starting path is [" +
                                 (c.arguments[1] == "fs1" ? "FS1" : "OLD311") + "/SYS:PUBLIC]\n\n" +
                                 c.found + "\n\n\t\t* * *   R u n   S u m m a r y";
    EXPECT_NE(rpt.find(testsupport::crlf(expected)), std::string::npos) << rpt;
    // Checks the total on the console as well, so the count is tested apart from the lines listed
    // in the report.
    EXPECT_NE(r.out.find("     -- Total of " + c.total + " found.\n\n\n"), std::string::npos)
        << r.out;
  }
}

// Checks -a by running the same scan twice and comparing the result with the first report doubled.
TEST(CollectorModes, AppendAddsASecondHeaderAndSummaryToTheReport) {
  collector_fixture net;
  net.build(small_tree);
  ASSERT_EQ(net.qvsave({"-s", "fs1", "-r", "-xF"}).exit_code, 0);
  // Has to be read before the second run, which changes the file. It serves both as the half to be
  // repeated and as the text checked in detail below.
  const std::string first = net.file("QVSAVE.RPT");
  ASSERT_EQ(net.qvsave({"-s", "fs1", "-r", "-a", "-xF"}).exit_code, 0);
  // The second part must equal the first completely, header and data set number included: the
  // appended run starts again at #1. This only works because the date and time in the header are
  // the same for both runs.
  EXPECT_EQ(testsupport::visible(net.file("QVSAVE.RPT")), testsupport::visible(first + first));

  header_options h;
  // Matches -xF, which leaves the files out of the scan.
  h.scan_files = false;
  std::string rpt = report_header(h);
  rpt += "\n --> Current path is <SYS:PUBLIC>\n     [D]SYS:PUBLIC\n";
  rpt += "          CN=Admin.O=Acme\n          [ R    F ]\n";
  rpt += "          CN=Eve.O=Acme\n          [ R      ]\n";
  // SUB is visited and gets its path line, but nothing below it, because it has no trustee.
  rpt += "\n --> Current path is <SYS:PUBLIC\\SUB>\n";
  // Spelled out instead of using summary_head, whose last line speaks of directories and files.
  // The file totals are still printed, all of them 0, although the tree holds two files with
  // assignments.
  rpt +=
      "\n\n\t\t* * *   R u n   S u m m a r y   * * *\n\t\t\t     (Data Set #1)\n\n"
      " Starting path: [FS1/SYS:PUBLIC].\n"
      " *** Scanned directories.\n\n"
      "\n Total of 2 directories scanned.\n"
      "     -- 1 directory has trustee assignment.\n"
      "     -- Total of 2 assignments found.\n"
      "     -- 0 error encountered.\n\n"
      " Total of 0 files scanned.\n"
      "     -- 0 file has trustee assignment.\n"
      "     -- Total of 0 assignment found.\n"
      "     -- 0 error encountered.\n\n"
      " [TRUSTEE.DAT] file generated for trustees data.\n";
  rpt += end_of_report;
  // Checked against the text kept from the first run, so this holds for a report written without
  // -a.
  expect_file(first, rpt);

  // -a without -r writes no report.
  std::filesystem::remove(net.work_file("QVSAVE.RPT"));
  // The earlier report has just been removed; otherwise its presence would hide whether this run
  // wrote one.
  ASSERT_EQ(net.qvsave({"-s", "fs1", "-a"}).exit_code, 0);
  EXPECT_FALSE(net.has_file("QVSAVE.RPT"));
}

}  // namespace
