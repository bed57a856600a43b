// Whole runs of QVSAVE in the modes that change what the run summary, the
// report and OWNER.IRM hold: every output file and the plain console output
// compared as a whole with texts written from their formats. And the primary
// connection, which only a normal end puts back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/collector.h"

namespace {

using namespace collector_test;

// SUB is made without --irm, and the expected OWNER.IRM records show it with the full mask
// [SRWCEMFA], while PUBLIC and A.TXT show the masks given here. No trustee is set in this part, so
// a case can run on a tree without assignments.
const std::string tree =
    "init\n"
    "server add FS1\n"
    "attach FS1\n"
    "volume add FS1 SYS\n"
    "object add O=Acme\n"
    "object add CN=Admin.O=Acme\n"
    "mkdir FS1 SYS:PUBLIC --owner CN=Admin.O=Acme --irm RF\n"
    "mkfile FS1 SYS:PUBLIC\\A.TXT --owner CN=Admin.O=Acme --irm R\n"
    "mkdir FS1 SYS:PUBLIC\\SUB --owner CN=Admin.O=Acme\n";

// Kept apart from the tree because the ZAP case leaves it out. The two grants differ, RF on the
// directory and RWF on the file, so a record with the wrong item's rights shows up.
const std::string grants =
    "grant FS1 SYS:PUBLIC CN=Admin.O=Acme RF\n"
    "grant FS1 SYS:PUBLIC\\A.TXT CN=Admin.O=Acme RWF\n";

const std::string banner =
    "\nQVSAVE Version 3.12\n(Get Filesystem Trustee Information in NDS mode)\n\n";
// Expected on the console in exactly those cases that also write QVSAVE.RPT, whether -r or -Z
// asked for the report.
const std::string data_set_line = "# *** Data Set #1 ***\n#\n\n\n";
const std::string reading_line =
    " Reading File Trustee information from [FS1/SYS:PUBLIC]\ninto [TRUSTEE.DAT].\n";
const std::string searching_lines =
    "Reporting directory/file trustee information for [CN=Admin.O=Acme].\n"
    "Starting path is [FS1/SYS:PUBLIC].\n";
const std::string summary_title =
    "\n\n\t\t* * *   R u n   S u m m a r y   * * *\n\t\t\t     (Data Set #1)\n\n"
    " Starting path: [FS1/SYS:PUBLIC].\n";
// Holds for cases that scan both kinds; the -xD case spells out its own line, which names files
// only.
const std::string both_scanned = " *** Scanned directories and files.\n\n";
const std::string report_generated = "\nReport file [QVSAVE.RPT] generated.\n";
const std::string trustee_file_generated = " [TRUSTEE.DAT] file generated for trustees data.\n";
const std::string end_of_report = "\n\t\t* * *   E n d   o f   R e p o r t   * * * \n\n\n";
// The same box is expected in every output that takes it: the console, the report in search mode,
// and TRUSTEE.DAT when -t is given without -n.
const std::string no_scan_box =
    "\n #############################################\n"
    " ### No trustee assignments were collected ###\n"
    " ###  because the -t option was specified  ###\n"
    " ### or  no TrusteeFile filename was found ###\n"
    " ###            for a given 'set'.         ###\n"
    " #############################################\n\n";
const std::string owner_irm_end = "\n#                            *** End of Report ***\n";

// Where the progress texts of a walk stand in an expected console text.
const std::string progress_mark = "<progress>";

// The fields are padded to five places, so each text is 53 characters long for counts up to 99999.
// mark_progress() relies on this to step from one text to the next.
std::string progress(int dirs, int files) {
  char text[96];
  std::snprintf(text, sizeof text, "\rDirectories scanned: %5d     Files scanned: %5d ", dirs,
                files);
  return text;
}

// The walk's progress texts stand together (nothing else reaches the console
// while these walks run). How many are written depends on the clock, so the
// run of them is replaced by progress_mark and only its first text (the first
// item) and its last (the final counts) are returned for checking.
std::string mark_progress(const std::string& out, std::string& first, std::string& last) {
  const std::string start = "\rDirectories scanned: ";
  const std::size_t begin = out.find(start);
  // A walk without progress texts, as with -t, leaves first and last untouched. The caller passes
  // them in empty, and the cases without progress expect empty strings.
  if (begin == std::string::npos) return out;
  const std::size_t length = progress(0, 0).size();
  // end moves on by one whole text as long as another begins right there, so it stops at the first
  // character after the run. For three texts it ends at begin + 3 * 53.
  std::size_t end = begin;
  while (out.compare(end, start.size(), start) == 0) end += length;
  first = out.substr(begin, length);
  // end stands just past the last text, so one length back is its start. If only one text was
  // written, first and last are equal.
  last = out.substr(end - length, length);
  // Only the run itself is replaced. Whatever stands before and after it stays in the comparison,
  // so a stray character next to the progress texts still makes a case fail.
  return out.substr(0, begin) + progress_mark + out.substr(end);
}

// The cases fill this struct by position, so the order of the fields matters: several neighbours
// have the same type, and a swap between them would still compile.
struct mode_case {
  std::string name;
  std::string script;  // nwsim lines after the tree
  std::vector<std::string> arguments;
  // What is typed at the keyboard during the run: the ZAP code with Enter, or an ESC that must
  // have no effect. Empty when nothing is typed.
  std::string keys;
  std::string zap_code;
  std::string console;  // the whole standard output, progress_mark for the progress run
  std::string first_progress, last_progress;
  // An empty optional is a check too: the test fails if the file exists, not only if its text is
  // wrong.
  std::optional<std::string> trustees;  // none: TRUSTEE.DAT must not exist
  std::optional<std::string> owners;    // none: OWNER.IRM must not exist
  std::optional<std::string> report;    // none: QVSAVE.RPT must not exist
  std::optional<std::string> batch;     // none: batchjob.bat must not exist
  // False for the ZAP case because its script sets no grants, not because the run removed them.
  bool assignments_left;                // the two grants are still on the server
};

std::vector<mode_case> mode_cases() {
  std::vector<mode_case> cases;
  // Describes the run of the first case to the header helpers. Each later case has its own options
  // object, so a setting for one cannot leak into another.
  header_options h;
  h.owners = true;
  h.irms = true;

  // The console form of the counts. The report form, report_counts below, has a blank line before
  // it and a space before each "Total", so the two cannot share one text.
  const std::string summary_counts =
      "Total of 2 directories scanned.\n"
      "     -- 1 directory has trustee assignment.\n"
      "     -- Total of 1 assignment found.\n"
      "     -- 0 error encountered.\n\n"
      "Total of 1 file scanned.\n"
      "     -- 1 file has trustee assignment.\n"
      "     -- Total of 1 assignment found.\n"
      "     -- 0 error encountered.\n\n";
  const std::string owner_irm_summary =
      " [OWNER.IRM] file generated for IRM and Ownership data.\n"
      "     -- 0 error encountered during directory scan.\n"
      "     -- 0 error encountered during file scan.\n";
  // The rights column has eight fixed places in the order SRWCEMFA, with a space for each right
  // not held: RF becomes " R    F " and RWF becomes " RW   F ". SUB has no trustee and so no
  // record.
  const std::string records = record("[D]SYS:PUBLIC", "[?]CN=Admin.O=Acme", " R    F ") +
                              record("[F]SYS:PUBLIC\\A.TXT", "[?]CN=Admin.O=Acme", " RW   F ");
  const std::string trailer = trustee_trailer(
      "Total of 2 directories scanned.", "-- 1 directory has trustee assignment.", "1 assignment",
      "Total of 1 file scanned.", "-- 1 file has trustee assignment.", "1 assignment");
  // The order is that of the walk: a directory, then its files, then its subdirectories. Each
  // record has the item, the owner line and the mask line; with -i alone the owner line is
  // missing, and with -o alone the mask line.
  const std::string owner_records =
      "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.O=Acme\n***[ R    F ]\n\n"
      "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n[?]CN=Admin.O=Acme\n***[ R      ]\n\n"
      "***[Data]\n[D]SYS:PUBLIC\\SUB\n[?]CN=Admin.O=Acme\n***[SRWCEMFA]\n\n";
  const std::string owner_trailer =
      "\n# Total of 2 directories scanned.\n#      -- 0 error encountered.\n"
      "# Total of 1 file scanned.\n#      -- 0 error encountered.\n" +
      owner_irm_end;
  // The walk writes a heading for each directory it enters, so SUB has one though nothing is
  // listed below it.
  const std::string report_items =
      "\n --> Current path is <SYS:PUBLIC>\n"
      "     [D]SYS:PUBLIC\n          CN=Admin.O=Acme\n          [ R    F ]\n"
      "     [F]SYS:PUBLIC\\A.TXT\n          CN=Admin.O=Acme\n          [ RW   F ]\n"
      "\n --> Current path is <SYS:PUBLIC\\SUB>\n";
  const std::string report_counts =
      "\n Total of 2 directories scanned.\n"
      "     -- 1 directory has trustee assignment.\n"
      "     -- Total of 1 assignment found.\n"
      "     -- 0 error encountered.\n\n"
      " Total of 1 file scanned.\n"
      "     -- 1 file has trustee assignment.\n"
      "     -- Total of 1 assignment found.\n"
      "     -- 0 error encountered.\n\n";

  // All four output files are expected here. The progress run starts at (1, 0), because the start
  // directory is itself the first item, and ends at (2, 1) with SUB and A.TXT counted. The batch
  // file has one command for each trustee record and no line for SUB.
  cases.push_back({"owners, IRMs, report and batch file",
                   grants,
                   {"-s", "fs1", "-o", "-i", "-r", "-f"},
                   "",
                   "",
                   banner + data_set_line + "\n\n" + reading_line +
                       "Recording ownership. Recording IRM. " + "\n\n" + progress_mark +
                       summary_title + both_scanned + summary_counts + report_generated +
                       trustee_file_generated + owner_irm_summary,
                   progress(1, 0),
                   progress(2, 1),
                   trustee_header(h) + records + trailer,
                   owner_irm_header(h) + owner_records + owner_trailer,
                   report_header(h) + " Reading Ownership IRM information into [OWNER.IRM].\n\n" +
                       report_items + summary_title + both_scanned + report_counts +
                       trustee_file_generated + owner_irm_summary + end_of_report,
                   "lrights SYS:PUBLIC   R         F   /name=.CN=Admin.O=Acme\n"
                   "lrights SYS:PUBLIC\\A.TXT   R W       F   /name=.CN=Admin.O=Acme\n",
                   true});

  // A path given with a trailing slash names the same start directory.
  header_options plain;
  // The path is also given in lower case and with a forward slash, yet every output names it
  // SYS:PUBLIC. Without -r there is no report and no data set line on the console, and without -o
  // or -i no OWNER.IRM.
  cases.push_back({"path with a trailing slash",
                   grants,
                   {"-s", "fs1", "-p", "public/"},
                   "",
                   "",
                   banner + "\n\n" + reading_line + "\n\n" + progress_mark + summary_title +
                       both_scanned + summary_counts + trustee_file_generated,
                   progress(1, 0),
                   progress(2, 1),
                   trustee_header(plain) + records + trailer,
                   std::nullopt,
                   std::nullopt,
                   std::nullopt,
                   true});

  // ZAP mode that finds nothing to remove: the cleared count 0 in the
  // singular, the error line, the reference to the report.
  header_options zap;
  // The header helpers must know of the mode, since both the TRUSTEE.DAT and the report headers
  // are built from these options.
  zap.zap = true;
  // Two directories and one file are still counted as scanned; only the trustee figures are 0. The
  // case with -t and -o expects the same text, although there no trustee scan takes place at all.
  const std::string empty_counts =
      "Total of 2 directories scanned.\n"
      "     -- 0 directory has trustee assignment.\n"
      "     -- Total of 0 assignment found.\n"
      "     -- 0 error encountered.\n\n"
      "Total of 1 file scanned.\n"
      "     -- 0 file has trustee assignment.\n"
      "     -- Total of 0 assignment found.\n"
      "     -- 0 error encountered.\n\n";
  // The warning and the code prompt come before the banner, so the code is asked for while the
  // options are being read. The typed code does not appear in the expected console. -r is not
  // given, but the report is written all the same, and TRUSTEE.DAT ends with an additional line
  // for the cleared count.
  cases.push_back({"ZAP mode with nothing to remove",
                   "",
                   {"-s", "fs1", "-Z"},
                   "2468\r",
                   "2468",
                   "*** WARNING ***   Activating CLEAR ALL TRUSTEE option!\n"
                   "Enter ZAP mode password:     Password accepted!\n" +
                       banner + data_set_line + "\n\n" + reading_line + "\n\n" + progress_mark +
                       summary_title + both_scanned + empty_counts +
                       "Total of 0 trustee assignment cleared.\n"
                       "     -- 0 error encountered.\n"
                       "Refer to [QVSAVE.RPT] for more info.\n\n" +
                       report_generated + trustee_file_generated +
                       "     -- 0 error encountered.\n\n",
                   progress(1, 0),
                   progress(2, 1),
                   trustee_header(zap) +
                       trustee_trailer("Total of 2 directories scanned.",
                                       "-- 0 directory has trustee assignment.", "0 assignment",
                                       "Total of 1 file scanned.",
                                       "-- 0 file has trustee assignment.", "0 assignment") +
                       "# Total of 0 trustee assignment cleared.\n",
                   std::nullopt,
                   report_header(zap) + "\n --> Current path is <SYS:PUBLIC>\n" +
                       "\n --> Current path is <SYS:PUBLIC\\SUB>\n" + summary_title + both_scanned +
                       "\n Total of 2 directories scanned.\n"
                       "     -- 0 directory has trustee assignment.\n"
                       "     -- Total of 0 assignment found.\n"
                       "     -- 0 error encountered.\n\n"
                       " Total of 1 file scanned.\n"
                       "     -- 0 file has trustee assignment.\n"
                       "     -- Total of 0 assignment found.\n"
                       "     -- 0 error encountered.\n\n"
                       " Total of 0 trustee assignment cleared.\n"
                       "     -- 0 error encountered.\n" +
                       trustee_file_generated + end_of_report,
                   std::nullopt,
                   false});

  // -t with -n: the box goes to the console and the report, and no
  // TRUSTEE.DAT exists to take it; the keyboard is not polled.
  const std::string search_report_header =
      std::string("# QVSAVE Version 3.12\n# File (QVSAVE.RPT) created on ") + fixed_date + " at " +
      fixed_time +
      ".\n# Source server <FS1>\n[S]NDS_Mode\n#\n"
      "# Directories were scanned.\n# Files were scanned.\n#\n" +
      data_set_line +
      "\n\n Reporting directory/file trustee information for [CN=Admin.O=Acme].\n"
      " Starting path is [FS1/SYS:PUBLIC]\n\n";
  // The ESC waiting at the keyboard is the test of the polling: in a run that polls, it ends the
  // program with exit code 1, as the last test in this file shows, but here the exit code must be
  // 0. The items are still counted, 2 directories and 1 file, though no progress text is written
  // and no assignment is found.
  cases.push_back({"no trustee scan in search mode",
                   grants,
                   {"-s", "fs1", "-t", "-n", "Admin.Acme", "-r"},
                   "\x1b",
                   "",
                   banner + data_set_line + "\n\n" + searching_lines + "\n\n" + summary_title +
                       both_scanned + "Total of 2 directories scanned.\n" +
                       "Total of 1 file scanned.\n" + "     -- Total of 0 assignment found.\n\n\n" +
                       "     -- 0 error encountered.\n" + report_generated + no_scan_box,
                   "",
                   "",
                   std::nullopt,
                   std::nullopt,
                   search_report_header + summary_title + both_scanned +
                       "\n Total of 2 directories scanned.\n"
                       " Total of 1 file scanned.\n"
                       "     -- Total of 0 assignment found.\n\n"
                       "     -- 0 error encountered.\n" +
                       no_scan_box,
                   std::nullopt,
                   true});

  // -Z before -n: the code is asked for, then search mode switches ZAP off
  // again; the report ZAP asked for stays on, nothing is removed.
  cases.push_back({"ZAP code accepted, then search mode",
                   grants,
                   {"-s", "fs1", "-Z", "-n", "Admin.Acme"},
                   "2468\r",
                   "2468",
                   "*** WARNING ***   Activating CLEAR ALL TRUSTEE option!\n"
                   "Enter ZAP mode password:     Password accepted!\n" +
                       banner + data_set_line + "\n\n" + searching_lines + "\n\n" + progress_mark +
                       summary_title + both_scanned + "Total of 2 directories scanned.\n" +
                       "Total of 1 file scanned.\n" +
                       "     -- Total of 2 assignments found.\n\n\n" +
                       "     -- 0 error encountered.\n" + report_generated + trustee_file_generated,
                   progress(1, 0),
                   progress(2, 1),
                   std::nullopt,
                   std::nullopt,
                   search_report_header + "     [ R    F ] SYS:PUBLIC\n" +
                       "     [ RW   F ] SYS:PUBLIC\\A.TXT\n" + summary_title + both_scanned +
                       "\n Total of 2 directories scanned.\n"
                       " Total of 1 file scanned.\n"
                       "     -- Total of 2 assignments found.\n\n"
                       "     -- 0 error encountered.\n" +
                       trustee_file_generated,
                   std::nullopt,
                   true});

  // -i alone with -xD: directories keep their OWNER.IRM records (IRM lines
  // only) and take no part in the trustee scan or its counts.
  header_options irm_only;
  irm_only.irms = true;
  // Turns the directory scan off in the expected headers as well, to match -xD in the arguments.
  irm_only.scan_dirs = false;
  // The directory count stays at 0 throughout: the first progress text is (0, 0) for the start
  // directory and the last is (0, 1) for A.TXT. The RF grant on PUBLIC is neither recorded nor
  // counted, and the report has no "Current path" headings. OWNER.IRM still lists both
  // directories, though its own trailer also counts 0 of them.
  cases.push_back(
      {"IRMs alone without the directory scan",
       grants,
       {"-s", "fs1", "-i", "-xD", "-r"},
       "",
       "",
       banner + data_set_line + "\n\n" + reading_line + "Recording IRM. " + "\n\n" + progress_mark +
           summary_title + " *** Scanned files.\n\n" + "Total of 0 directories scanned.\n" +
           "     -- 0 directory has trustee assignment.\n" +
           "     -- Total of 0 assignment found.\n" + "     -- 0 error encountered.\n\n" +
           "Total of 1 file scanned.\n" + "     -- 1 file has trustee assignment.\n" +
           "     -- Total of 1 assignment found.\n" + "     -- 0 error encountered.\n\n" +
           report_generated + trustee_file_generated +
           " [OWNER.IRM] file generated for IRM data.\n" +
           "     -- 0 error encountered during directory scan.\n" +
           "     -- 0 error encountered during file scan.\n",
       progress(0, 0),
       progress(0, 1),
       trustee_header(irm_only) + record("[F]SYS:PUBLIC\\A.TXT", "[?]CN=Admin.O=Acme", " RW   F ") +
           trustee_trailer("Total of 0 directories scanned.",
                           "-- 0 directory has trustee assignment.", "0 assignment",
                           "Total of 1 file scanned.", "-- 1 file has trustee assignment.",
                           "1 assignment"),
       owner_irm_header(irm_only) + "***[Data]\n[D]SYS:PUBLIC\n***[ R    F ]\n\n" +
           "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n***[ R      ]\n\n" +
           "***[Data]\n[D]SYS:PUBLIC\\SUB\n***[SRWCEMFA]\n\n" +
           "\n# Total of 0 directories scanned.\n#      -- 0 error encountered.\n"
           "# Total of 1 file scanned.\n#      -- 0 error encountered.\n" +
           owner_irm_end,
       report_header(irm_only) + " Reading  IRM information into [OWNER.IRM].\n\n" +
           "     [F]SYS:PUBLIC\\A.TXT\n          CN=Admin.O=Acme\n          [ RW   F ]\n" +
           summary_title + " *** Scanned files.\n\n" +
           "\n Total of 0 directories scanned.\n"
           "     -- 0 directory has trustee assignment.\n"
           "     -- Total of 0 assignment found.\n"
           "     -- 0 error encountered.\n\n"
           " Total of 1 file scanned.\n"
           "     -- 1 file has trustee assignment.\n"
           "     -- Total of 1 assignment found.\n"
           "     -- 0 error encountered.\n\n" +
           trustee_file_generated + " [OWNER.IRM] file generated for IRM data.\n" +
           "     -- 0 error encountered during directory scan.\n" +
           "     -- 0 error encountered during file scan.\n" + end_of_report,
       std::nullopt,
       true});

  // -t with -o: the owner scan still tells files from directories.
  header_options owners_only;
  owners_only.owners = true;
  // TRUSTEE.DAT is still made, with the box in place of the records and zero trustee counts, but
  // the console has no line that announces it. The totals of 2 directories and 1 file come from
  // the owner scan, so owner_trailer is the same as in the first case.
  cases.push_back({"owners without the trustee scan",
                   grants,
                   {"-s", "fs1", "-t", "-o"},
                   "",
                   "",
                   banner + "\n\n" + reading_line + "Recording ownership. " + "\n\n" +
                       summary_title + both_scanned + empty_counts + no_scan_box +
                       " [OWNER.IRM] file generated for Ownership data.\n" +
                       "     -- 0 error encountered during directory scan.\n" +
                       "     -- 0 error encountered during file scan.\n",
                   "",
                   "",
                   trustee_header(owners_only) + no_scan_box +
                       trustee_trailer("Total of 2 directories scanned.",
                                       "-- 0 directory has trustee assignment.", "0 assignment",
                                       "Total of 1 file scanned.",
                                       "-- 0 file has trustee assignment.", "0 assignment"),
                   owner_irm_header(owners_only) +
                       "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.O=Acme\n\n" +
                       "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n[?]CN=Admin.O=Acme\n\n" +
                       "***[Data]\n[D]SYS:PUBLIC\\SUB\n[?]CN=Admin.O=Acme\n\n" + owner_trailer,
                   std::nullopt,
                   std::nullopt,
                   true});
  return cases;
}

TEST(CollectorSummary, EachModeWritesItsFilesAndConsoleByTheFormats) {
  // Each case gets a network of its own, so nothing one run writes or removes can reach the next.
  // The trace names the case in a failure message.
  for (const mode_case& c : mode_cases()) {
    SCOPED_TRACE(c.name);
    collector_fixture net;
    net.build(tree + c.script);
    testsupport::run_result r = net.qvsave(c.arguments, c.keys, c.zap_code);
    // A failed ASSERT leaves the whole test, so the cases after it do not run. The EXPECT checks
    // below let the loop go on.
    ASSERT_EQ(r.exit_code, 0) << r.out;

    // Both must start empty, because mark_progress() does not set them when there is no progress
    // text.
    std::string first, last;
    const std::string console = mark_progress(r.out, first, last);
    EXPECT_EQ(testsupport::visible(console), testsupport::visible(c.console));
    EXPECT_EQ(testsupport::visible(first), testsupport::visible(c.first_progress));
    EXPECT_EQ(testsupport::visible(last), testsupport::visible(c.last_progress));

    // The table holds pointers to the optionals in the case, so nothing is copied; the case
    // outlives the loop over them.
    const std::pair<const char*, const std::optional<std::string>*> files[] = {
        {"TRUSTEE.DAT", &c.trustees},
        {"OWNER.IRM", &c.owners},
        {"QVSAVE.RPT", &c.report},
        {"batchjob.bat", &c.batch}};
    for (const auto& [name, expected] : files) {
      SCOPED_TRACE(name);
      // Checks both directions, a file that is missing and one that should not be there. It must
      // come before the comparison, which reads the file.
      ASSERT_EQ(net.has_file(name), expected->has_value());
      if (expected->has_value()) expect_file(net.file(name), **expected);
    }
    // The RWF grant on A.TXT stands for both grants, since its rights differ from the RF on
    // PUBLIC. In the case that accepts the ZAP code and then searches, finding it shows that
    // nothing was cleared.
    const std::string listing = net.nwsim({"show", "FS1", "SYS:PUBLIC"}).out;
    EXPECT_EQ(listing.find("RW---F- CN=Admin.O=Acme") != std::string::npos, c.assignments_left)
        << listing;
  }
}

// The primary connection as the next run finds it at its set-up (its debug
// line); that run skips its set, so it leaves the primary on FS2.
std::string primary_seen_by_next_run(collector_fixture& net) {
  // This is not a mere look: the run reads the old primary first and then moves it to FS2. Each
  // call therefore tells what the run before it left behind, and leaves connection 1 for the run
  // after it.
  testsupport::run_result r = net.qvsave({"-s", "fs2", "-d", "-p", "(*NONE*)"});
  const std::string key = "oldPrimaryConnection = <";
  const std::size_t at = r.out.find(key);
  // Without the debug line the whole output is returned behind a prefix. It cannot equal a
  // connection number, so the caller's comparison fails and prints what the program wrote.
  if (at == std::string::npos) return "none: " + r.out;
  const std::size_t from = at + key.size();
  return r.out.substr(from, r.out.find('>', from) - from);
}

TEST(CollectorRun, OnlyANormalEndPutsThePrimaryConnectionBack) {
  struct primary_case {
    std::vector<std::string> arguments;
    std::string keys;
    int exit_code;
    std::string primary_after;  // FS2 holds connection 1, FS1 connection 2
  };
  // All three runs work on FS1 and so move the primary from connection 1 to 2. Only the first ends
  // normally with its set done and puts 1 back; the other two leave 2, one with exit code 1 and
  // one with 0, so the exit code alone does not tell whether the primary was restored.
  const primary_case cases[] = {
      {{"-s", "fs1"}, "", 0, "1"},
      {{"-s", "fs1", "-r"}, "\x1b", 1, "2"},          // ESC at the first item
      {{"-s", "fs1", "-p", "(*none*)"}, "", 0, "2"},  // the set is skipped
  };
  for (const primary_case& c : cases) {
    // The last argument differs in each case (fs1, -r, (*none*)), so it is enough to name the
    // case.
    SCOPED_TRACE(c.arguments.back());
    collector_fixture net;
    // The order of the attach lines gives the connection numbers: FS2 comes first and holds 1, FS1
    // holds 2. Swapping them would turn round every expected value.
    net.build(
        "init\nserver add FS1\nserver add FS2\nattach FS2\nattach FS1\n"
        "volume add FS1 SYS\nvolume add FS2 SYS\nmkdir FS1 SYS:PUBLIC\nmkdir FS2 SYS:PUBLIC\n");
    // Proves the starting point. The helper run also leaves the primary on connection 1, so the
    // run under test begins from a known state.
    ASSERT_EQ(primary_seen_by_next_run(net), "1");
    EXPECT_EQ(net.qvsave(c.arguments, c.keys).exit_code, c.exit_code);
    // Must come straight after the run under test, because a further helper run in between would
    // reset the primary to 1 and hide a value that was not put back.
    EXPECT_EQ(primary_seen_by_next_run(net), c.primary_after);
  }
}

}  // namespace
