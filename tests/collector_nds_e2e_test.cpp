// A complete NDS run of QVSAVE with owners, IRMs, report and batch file over
// a tree that has files, subdirectories, hidden and system files and
// directories (saved like any other, with everything below them), a dot
// directory, an item with more than 20 trustees, [Public], the supervisor
// and entries without an owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/collector.h"

namespace {

using namespace collector_test;

// User n is given entry (n - 1) % 5, so U01, U06 and U21 get R and U05 gets WC. The grants in
// tree_script and the expected TRUSTEE.DAT, report and batch file all use this same index. A
// change to the formula in one place must be made in all four.
const char* const user_rights[] = {"R", "RF", "RWF", "SRWCEMFA", "WC"};

// The rights field of the letters nwsim was given.
std::string field(const std::string& letters) {
  // The order fixes the column of each letter: S is column 0, R is 1, F is 6 and A is 7. The
  // input's own order does not matter, and a letter that is not given leaves its blank, so "RF"
  // becomes " R    F ".
  const std::string order = "SRWCEMFA";
  std::string out(8, ' ');
  for (std::size_t i = 0; i < order.size(); ++i)
    if (letters.find(order[i]) != std::string::npos) out[i] = order[i];
  return out;
}

// The batch file's form: the eight characters joined by single blanks.
std::string spaced(const std::string& letters) {
  // The blanks of absent rights are kept and joined too, so the result is always 8 + 7 = 15
  // characters wide. "R" gives two blanks, the R and twelve more blanks.
  std::string f = field(letters);
  std::string out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (i) out += ' ';
    out += f[i];
  }
  return out;
}

std::string user(int n) {
  char name[32];
  // The number is padded to two digits, so user(1) is "CN=U01.OU=IT.O=Acme". That is 19
  // characters, well within the buffer; snprintf would cut a longer name instead of overrunning
  // it.
  std::snprintf(name, sizeof name, "CN=U%02d.OU=IT.O=Acme", n);
  return name;
}

// One more than twenty, so that the trustee list of NLS runs over into a second block in the
// report.
constexpr int user_count = 21;

// Builds the nwsim script for the first test. Each object is added before a line names it as owner
// or trustee, and each directory is made before what lies in it. The order of the items here is
// also the order in which the test expects them in the output.
std::string tree_script() {
  std::string s =
      "init\n"
      "server add FS1\n"
      "attach FS1\n"
      "volume add FS1 SYS\n"
      "object add O=Acme\n"
      "object add OU=IT.O=Acme\n"
      "object add CN=Admin.OU=IT.O=Acme\n"
      "object add CN=Staff.OU=IT.O=Acme --class Group\n";
  for (int i = 1; i <= user_count; ++i) s += "object add " + user(i) + "\n";
  // Items made without --owner are the ones expected as [Unknown]: here IO.SYS and NOOWNER.TXT,
  // further down A.TXT, B.TXT, C.TXT, HIDDEN, SYSDIR and EMPTY. Items made without --irm are
  // expected with the full mask SRWCEMFA.
  s += "mkdir FS1 SYS:PUBLIC --owner CN=Admin.OU=IT.O=Acme --irm RF\n"
       "grant FS1 SYS:PUBLIC [Public] RF\n"
       "grant FS1 SYS:PUBLIC [Supervisor] SRWCEMFA\n"
       "mkfile FS1 SYS:PUBLIC\\README.TXT --owner [Supervisor]\n"
       "grant FS1 SYS:PUBLIC\\README.TXT CN=Staff.OU=IT.O=Acme RWF\n"
       "mkfile FS1 SYS:PUBLIC\\SECRET.DAT --attr H --owner CN=Admin.OU=IT.O=Acme\n"
       "grant FS1 SYS:PUBLIC\\SECRET.DAT CN=Admin.OU=IT.O=Acme R\n"
       "mkfile FS1 SYS:PUBLIC\\IO.SYS --attr S,R\n"
       "grant FS1 SYS:PUBLIC\\IO.SYS CN=Admin.OU=IT.O=Acme R\n"
       "mkfile FS1 SYS:PUBLIC\\NOOWNER.TXT --attr R,A --irm R\n"
       "mkdir FS1 SYS:PUBLIC\\NLS --owner CN=Staff.OU=IT.O=Acme\n";
  for (int i = 1; i <= user_count; ++i)
    s += "grant FS1 SYS:PUBLIC\\NLS " + user(i) + " " + user_rights[(i - 1) % 5] + "\n";
  // "--irm -" sets an empty mask, expected below as eight blanks. SYS:OTHER at the end has a
  // trustee but lies beside PUBLIC, so a walk that left the start directory would add a record and
  // break the comparisons.
  s += "mkfile FS1 SYS:PUBLIC\\NLS\\EN.MSG --owner " + user(1) +
       " --irm -\n"
       "grant FS1 SYS:PUBLIC\\NLS\\EN.MSG CN=Admin.OU=IT.O=Acme RWCEMF\n"
       "mkdir FS1 SYS:PUBLIC\\.cfg --owner CN=Admin.OU=IT.O=Acme\n"
       "grant FS1 SYS:PUBLIC\\.cfg CN=Admin.OU=IT.O=Acme R\n"
       "mkfile FS1 SYS:PUBLIC\\.cfg\\A.TXT\n"
       "mkdir FS1 SYS:PUBLIC\\HIDDEN --attr H\n"
       "grant FS1 SYS:PUBLIC\\HIDDEN CN=Admin.OU=IT.O=Acme R\n"
       "mkfile FS1 SYS:PUBLIC\\HIDDEN\\B.TXT\n"
       "mkdir FS1 SYS:PUBLIC\\SYSDIR --attr S\n"
       "grant FS1 SYS:PUBLIC\\SYSDIR CN=Admin.OU=IT.O=Acme R\n"
       "mkfile FS1 SYS:PUBLIC\\SYSDIR\\C.TXT\n"
       "mkdir FS1 SYS:PUBLIC\\EMPTY\n"
       "mkdir FS1 SYS:OTHER\n"
       "grant FS1 SYS:OTHER CN=Admin.OU=IT.O=Acme R\n";
  return s;
}

// One run produces all four files, and each expected text is then put together by hand from the
// same script. The pieces are appended in walk order, so a new item in tree_script needs its piece
// at the matching place in each file it appears in, and new totals.
TEST(CollectorNds, FullRunWritesEveryFileByItsFormat) {
  collector_fixture net;
  net.build(tree_script());
  // Neither a volume nor a path is given, yet the expected start is SYS:PUBLIC. The server is
  // typed in lower case, while the report is expected to show it as FS1.
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-o", "-i", "-r", "-f"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  header_options h;
  h.owners = true;
  h.irms = true;
  const std::string admin = "CN=Admin.OU=IT.O=Acme";

  // TRUSTEE.DAT: the start directory, its files (hidden and system ones
  // too), then each subdirectory (the dot directory .cfg, whose DOS name is
  // CFG, and the hidden and system ones too) with everything below it.
  std::string trustees = trustee_header(h);
  // [Public] and [Supervisor] carry a tag after the name, [NDS] and [BIN]; the tree's own objects
  // are written with the "[?]" prefix alone.
  trustees += record("[D]SYS:PUBLIC", "[?][Public][NDS]", " R    F ");
  trustees += record("[D]SYS:PUBLIC", "[?][Supervisor][BIN]", "SRWCEMFA");
  trustees += record("[F]SYS:PUBLIC\\README.TXT", "[?]CN=Staff.OU=IT.O=Acme", " RW   F ");
  trustees += record("[F]SYS:PUBLIC\\SECRET.DAT", "[?]" + admin, " R      ");
  // NOOWNER.TXT comes next in the walk but has no trustees, so it gets no record here. The same
  // holds for A.TXT, B.TXT, C.TXT and EMPTY, which still count as scanned.
  trustees += record("[F]SYS:PUBLIC\\IO.SYS", "[?]" + admin, " R      ");
  for (int i = 1; i <= user_count; ++i)
    trustees += record("[D]SYS:PUBLIC\\NLS", "[?]" + user(i), field(user_rights[(i - 1) % 5]));
  trustees += record("[F]SYS:PUBLIC\\NLS\\EN.MSG", "[?]" + admin, " RWCEMF ");
  trustees += record("[D]SYS:PUBLIC\\CFG", "[?]" + admin, " R      ");
  trustees += record("[D]SYS:PUBLIC\\HIDDEN", "[?]" + admin, " R      ");
  trustees += record("[D]SYS:PUBLIC\\SYSDIR", "[?]" + admin, " R      ");
  // The 26 directory assignments are 2 on PUBLIC, 21 on NLS and 1 each on CFG, HIDDEN and SYSDIR.
  // The 4 on files belong to README.TXT, SECRET.DAT, IO.SYS and EN.MSG.
  trustees += trustee_trailer("Total of 6 directories scanned.",
                              "-- 6 directories have trustee assignment.", "26 assignments",
                              "Total of 8 files scanned.", "-- 4 files have trustee assignment.",
                              "4 assignments");
  expect_file(net.file("TRUSTEE.DAT"), trustees);

  const std::string no_owner = "; No owner info: N/A reported! Owner set to [Unknown].\n";
  // A missing owner adds a note line between the path and the owner, but the mask is still
  // written. NOOWNER.TXT, with a mask of R and no owner, covers that pairing.
  auto unowned = [&](const std::string& kind_and_path, const std::string& irm) {
    return "***[Data]\n" + kind_and_path + "\n" + no_owner + "[?][Unknown]\n***[" + irm + "]\n\n";
  };
  std::string owners = owner_irm_header(h);
  // Unlike TRUSTEE.DAT, this file has a record for each scanned item, with or without trustees: 6
  // directories and 8 files make 14 records.
  owners += "***[Data]\n[D]SYS:PUBLIC\n[?]" + admin + "\n***[ R    F ]\n\n";
  owners += "***[Data]\n[F]SYS:PUBLIC\\README.TXT\n[?][Supervisor][BIN]\n***[SRWCEMFA]\n\n";
  owners += "***[Data]\n[F]SYS:PUBLIC\\SECRET.DAT\n[?]" + admin + "\n***[SRWCEMFA]\n\n";
  owners += unowned("[F]SYS:PUBLIC\\IO.SYS", "SRWCEMFA");
  owners += unowned("[F]SYS:PUBLIC\\NOOWNER.TXT", " R      ");
  owners += "***[Data]\n[D]SYS:PUBLIC\\NLS\n[?]CN=Staff.OU=IT.O=Acme\n***[SRWCEMFA]\n\n";
  owners += "***[Data]\n[F]SYS:PUBLIC\\NLS\\EN.MSG\n[?]" + user(1) + "\n***[        ]\n\n";
  owners += "***[Data]\n[D]SYS:PUBLIC\\CFG\n[?]" + admin + "\n***[SRWCEMFA]\n\n";
  owners += unowned("[F]SYS:PUBLIC\\CFG\\A.TXT", "SRWCEMFA");
  owners += unowned("[D]SYS:PUBLIC\\HIDDEN", "SRWCEMFA");
  owners += unowned("[F]SYS:PUBLIC\\HIDDEN\\B.TXT", "SRWCEMFA");
  owners += unowned("[D]SYS:PUBLIC\\SYSDIR", "SRWCEMFA");
  owners += unowned("[F]SYS:PUBLIC\\SYSDIR\\C.TXT", "SRWCEMFA");
  owners += unowned("[D]SYS:PUBLIC\\EMPTY", "SRWCEMFA");
  // Each item without an owner counts as one error: HIDDEN, SYSDIR and EMPTY make 3, and IO.SYS,
  // NOOWNER.TXT, A.TXT, B.TXT and C.TXT make 5.
  owners +=
      "\n# Total of 6 directories scanned.\n"
      "#      -- 3 errors encountered.\n"
      "# Total of 8 files scanned.\n"
      "#      -- 5 errors encountered.\n"
      "\n#                            *** End of Report ***\n";
  expect_file(net.file("OWNER.IRM"), owners);

  // The report puts the path in brackets of its own after the kind, as in
  // "[F][SYS:PUBLIC\IO.SYS]", so the callers pass a different form here than to one_trustee.
  auto no_owner_lines = [](const std::string& kind_and_path) {
    return "owner/irm scan error[5]:\nNo owner info: N/A reported! Owner set to [Unknown].\n" +
           kind_and_path + "\n\n";
  };
  // Names appear in the report without the "[?]" prefix and without the [NDS] or [BIN] tag.
  auto one_trustee = [](const std::string& kind_and_path, const std::string& name,
                        const std::string& rights) {
    return "     " + kind_and_path + "\n          " + name + "\n          [" + rights + "]\n";
  };
  std::string rpt = report_header(h);
  rpt += " Reading Ownership IRM information into [OWNER.IRM].\n\n";
  rpt += "\n --> Current path is <SYS:PUBLIC>\n";
  rpt += "     [D]SYS:PUBLIC\n";
  rpt += "          [Public]\n          [ R    F ]\n";
  rpt += "          [Supervisor]\n          [SRWCEMFA]\n";
  rpt += one_trustee("[F]SYS:PUBLIC\\README.TXT", "CN=Staff.OU=IT.O=Acme", " RW   F ");
  rpt += one_trustee("[F]SYS:PUBLIC\\SECRET.DAT", admin, " R      ");
  // For a file, the owner error comes before its trustees. NOOWNER.TXT below has the error lines
  // only.
  rpt += no_owner_lines("[F][SYS:PUBLIC\\IO.SYS]");
  rpt += one_trustee("[F]SYS:PUBLIC\\IO.SYS", admin, " R      ");
  rpt += no_owner_lines("[F][SYS:PUBLIC\\NOOWNER.TXT]");
  rpt += "\n --> Current path is <SYS:PUBLIC\\NLS>\n";
  for (int i = 1; i <= user_count; ++i) {
    // The directory's heading is repeated before the 21st trustee, because the report lists them
    // in blocks of twenty.
    if (i == 1 || i == 21) rpt += "     [D]SYS:PUBLIC\\NLS\n";
    rpt += "          " + user(i) + "\n          [" + field(user_rights[(i - 1) % 5]) + "]\n";
  }
  rpt += one_trustee("[F]SYS:PUBLIC\\NLS\\EN.MSG", admin, " RWCEMF ");
  rpt += "\n --> Current path is <SYS:PUBLIC\\CFG>\n";
  rpt += one_trustee("[D]SYS:PUBLIC\\CFG", admin, " R      ");
  rpt += no_owner_lines("[F][SYS:PUBLIC\\CFG\\A.TXT]");
  // The loop variable is a std::string so that the comparison below looks at the text and not at
  // pointers.
  for (const std::string dir : {"HIDDEN", "SYSDIR"}) {
    const std::string path = "SYS:PUBLIC\\" + dir;
    const std::string file = dir == "HIDDEN" ? "B.TXT" : "C.TXT";
    // A directory's owner error stands before its "Current path" line, since it is reported before
    // the walk enters the directory.
    rpt += no_owner_lines("[D][" + path + "]");
    rpt += "\n --> Current path is <" + path + ">\n";
    rpt += one_trustee("[D]" + path, admin, " R      ");
    rpt += no_owner_lines("[F][" + path + "\\" + file + "]");
  }
  rpt += no_owner_lines("[D][SYS:PUBLIC\\EMPTY]");
  rpt += "\n --> Current path is <SYS:PUBLIC\\EMPTY>\n";
  // The two "0 error" lines belong to the trustee scan. The 3 and 5 missing owners are counted
  // apart, at the end of the summary, and match the totals in OWNER.IRM.
  rpt +=
      "\n\n\t\t* * *   R u n   S u m m a r y   * * *\n\t\t\t     (Data Set #1)\n\n"
      " Starting path: [FS1/SYS:PUBLIC].\n"
      " *** Scanned directories and files.\n\n"
      "\n Total of 6 directories scanned.\n"
      "     -- 6 directories have trustee assignment.\n"
      "     -- Total of 26 assignments found.\n"
      "     -- 0 error encountered.\n\n"
      " Total of 8 files scanned.\n"
      "     -- 4 files have trustee assignment.\n"
      "     -- Total of 4 assignments found.\n"
      "     -- 0 error encountered.\n\n"
      " [TRUSTEE.DAT] file generated for trustees data.\n"
      " [OWNER.IRM] file generated for IRM and Ownership data.\n"
      "     -- 3 errors encountered during directory scan.\n"
      "     -- 5 errors encountered during file scan.\n"
      "\n\t\t* * *   E n d   o f   R e p o r t   * * * \n\n\n";
  expect_file(net.file("QVSAVE.RPT"), rpt);

  // The name follows "/name=." with a leading dot. It has no "[?]", but the callers keep the [NDS]
  // or [BIN] tag that the report drops.
  auto batch_line = [](const std::string& path, const std::string& letters,
                       const std::string& name) {
    return "lrights " + path + " " + spaced(letters) + " /name=." + name + "\n";
  };
  // One line for each TRUSTEE.DAT record, in the same order: 26 for directories and 4 for files.
  std::string batch = batch_line("SYS:PUBLIC", "RF", "[Public][NDS]");
  batch += batch_line("SYS:PUBLIC", "SRWCEMFA", "[Supervisor][BIN]");
  batch += batch_line("SYS:PUBLIC\\README.TXT", "RWF", "CN=Staff.OU=IT.O=Acme");
  batch += batch_line("SYS:PUBLIC\\SECRET.DAT", "R", admin);
  batch += batch_line("SYS:PUBLIC\\IO.SYS", "R", admin);
  for (int i = 1; i <= user_count; ++i)
    batch += batch_line("SYS:PUBLIC\\NLS", user_rights[(i - 1) % 5], user(i));
  batch += batch_line("SYS:PUBLIC\\NLS\\EN.MSG", "RWCEMF", admin);
  for (const char* dir : {"CFG", "HIDDEN", "SYSDIR"})
    batch += batch_line(std::string("SYS:PUBLIC\\") + dir, "R", admin);
  expect_file(net.file("batchjob.bat"), batch);

  // The console ends with the final counts of the progress line.
  EXPECT_NE(r.out.find("\rDirectories scanned:     6     Files scanned:     8 "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" [TRUSTEE.DAT] file generated for trustees data.\n"), std::string::npos);
  // Nothing is left under another name.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(net.work_directory()))
    files.push_back(entry.path().filename().string());
  // A directory_iterator returns entries in no fixed order. Sorting by byte value puts the
  // upper-case names before batchjob.bat.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"OWNER.IRM", "QVSAVE.RPT", "TRUSTEE.DAT",
                                             "batchjob.bat"}));
}

TEST(CollectorNds, RootStartAndNoScansOfEitherKind) {
  collector_fixture net;
  // ROOT.TXT gets an owner but the volume root gets none; the second run depends on that for its
  // single owner error.
  net.build(
      "init\nserver add FS1\nattach FS1\nvolume add FS1 DATA\n"
      "object add O=Acme\nobject add CN=Admin.O=Acme\n"
      "grant FS1 DATA: CN=Admin.O=Acme RF\n"
      "mkfile FS1 DATA:ROOT.TXT --owner CN=Admin.O=Acme\n"
      "grant FS1 DATA:ROOT.TXT CN=Admin.O=Acme R\n");
  // The volume root: "[D]DATA:" and files right after the colon's backslash.
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-v", "data", "-p", "/", "-o"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  header_options h;
  h.volume = "DATA:";
  h.start_path = "DATA:\\";
  std::string trustees = trustee_header(h);
  trustees += record("[D]DATA:", "[?]CN=Admin.O=Acme", " R    F ");
  trustees += record("[F]DATA:\\ROOT.TXT", "[?]CN=Admin.O=Acme", " R      ");
  // A count of 1 takes the singular throughout. With 0, in the second run, only "directories
  // scanned" and "files scanned" are plural.
  trustees += trustee_trailer(
      "Total of 1 directory scanned.", "-- 1 directory has trustee assignment.", "1 assignment",
      "Total of 1 file scanned.", "-- 1 file has trustee assignment.", "1 assignment");
  expect_file(net.file("TRUSTEE.DAT"), trustees);

  // -xD and -xF: directories keep their OWNER.IRM record, nothing else is
  // recorded and both totals read 0.
  r = net.qvsave({"-s", "fs1", "-v", "data:", "-p", "\\", "-o", "-xD", "-XF"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  h.scan_dirs = false;
  h.scan_files = false;
  h.owners = true;
  trustees = trustee_header(h);
  trustees += trustee_trailer(
      "Total of 0 directories scanned.", "-- 0 directory has trustee assignment.", "0 assignment",
      "Total of 0 files scanned.", "-- 0 file has trustee assignment.", "0 assignment");
  expect_file(net.file("TRUSTEE.DAT"), trustees);
  std::string owners = owner_irm_header(h);
  // Without -i the record ends after the owner, with no mask line. ROOT.TXT is absent although it
  // has an owner, because files are not scanned.
  owners +=
      "***[Data]\n[D]DATA:\n; No owner info: N/A reported! Owner set to [Unknown].\n"
      "[?][Unknown]\n\n";
  // The root's missing owner still counts as an error, although the total of scanned directories
  // is 0.
  owners +=
      "\n# Total of 0 directories scanned.\n#      -- 1 error encountered.\n"
      "# Total of 0 files scanned.\n#      -- 0 error encountered.\n"
      "\n#                            *** End of Report ***\n";
  expect_file(net.file("OWNER.IRM"), owners);
  // With both scans off, the summary line names neither directories nor files.
  EXPECT_NE(r.out.find(" *** Scanned.\n\n"), std::string::npos) << r.out;
}

}  // namespace
