// Paths at the limits of QVSAVE's fields: a directory whose search path
// would pass the client's 255 characters, or a file whose item path would,
// is reported and left out, never cut; a long-name path
// that would pass 511 characters falls back to its 8.3 form, and a failed
// long-name lookup gives the item its 8.3 path in every file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/collector.h"

namespace {

using namespace collector_test;

// SYS:PUBLIC and 26 components of nine characters: 244 characters.
std::string deep_base() {
  // Each component is a backslash and eight name characters, from \DIR00001 to \DIR00026, so the
  // result is 10 + 26 * 9 = 244 characters and every name still fits 8.3. The tests below append a
  // few characters to this exact length to land on either side of a limit; a change here moves all
  // their boundaries.
  std::string base = "SYS:PUBLIC";
  for (int i = 1; i <= 26; ++i) {
    char component[16];
    std::snprintf(component, sizeof component, "\\DIR%05d", i);
    base += component;
  }
  return base;
}

TEST(CollectorPaths, TheWalkEntersADirectoryOnlyWhenItsSearchPathFitsTheClient) {
  const std::string base = deep_base();
  // 251 characters: its search path "...\*.*" has the client's 255.
  const std::string entered = base + "\\ABCDEF";
  // 252: "...\*.*" would have 256: reported and left out.
  const std::string not_entered = base + "\\ABCDEFG";
  const std::string file_fits = entered + "\\ABC";  // an item path of 255
  // These checks keep the test honest: if deep_base() changed its length, the paths would no
  // longer stand on the two sides of the limit, and the expectations below would fail for reasons
  // hard to see.
  ASSERT_EQ(entered.size(), 251u);
  ASSERT_EQ(not_entered.size(), 252u);
  ASSERT_EQ(file_fits.size(), 255u);
  collector_fixture net;
  // The first mkdir needs -p to make the whole chain; the second directory is a sibling of the
  // first, so its parent is already there. The file in the second directory has an item path of
  // 252 + 3 = 255, which would fit by itself: it is missing from the expected output only because
  // its directory is not entered.
  std::string script =
      "init\nserver add FS1\nattach FS1\nvolume add FS1 SYS\n"
      "object add O=Acme\nobject add CN=Admin.O=Acme\n"
      "mkdir FS1 " + entered + " -p\n" +
      "grant FS1 " + entered + " CN=Admin.O=Acme R\n" +
      "mkfile FS1 " + file_fits + "\n" +
      "grant FS1 " + file_fits + " CN=Admin.O=Acme RW\n" +
      "mkdir FS1 " + not_entered + "\n" +
      "grant FS1 " + not_entered + " CN=Admin.O=Acme RF\n" +
      "mkfile FS1 " + not_entered + "\\AB\n" +
      "grant FS1 " + not_entered + "\\AB CN=Admin.O=Acme RWF\n";
  net.build(script);
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-r"});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  const std::string rpt = net.file("QVSAVE.RPT");
  // The same notice must reach the console with plain line ends and the report with CRLF, hence
  // the conversion for the second search. The run still ends with exit code 0.
  const std::string notice = " *** Directory path too long, not entered: [" + not_entered + "]\n";
  EXPECT_NE(r.out.find(notice), std::string::npos) << r.out;
  EXPECT_NE(rpt.find(testsupport::crlf(notice)), std::string::npos) << rpt;

  header_options h;
  // The 28 directories are SYS:PUBLIC, its 26 nested components and the entered one. The directory
  // left out is not among them, and neither its own RF grant nor the RWF grant on the file inside
  // it gives a record.
  std::string trustees = trustee_header(h);
  trustees += record("[D]" + entered, "[?]CN=Admin.O=Acme", " R      ");
  trustees += record("[F]" + file_fits, "[?]CN=Admin.O=Acme", " RW     ");
  trustees += trustee_trailer("Total of 28 directories scanned.",
                              "-- 1 directory has trustee assignment.", "1 assignment",
                              "Total of 1 file scanned.", "-- 1 file has trustee assignment.",
                              "1 assignment");
  expect_file(net.file("TRUSTEE.DAT"), trustees);
  // The first two lines end the directory counts and the rest are the file counts, so the text
  // pins the error to the directory side: 1 there, 0 for files.
  EXPECT_NE(rpt.find(testsupport::crlf("     -- Total of 1 assignment found.\n"
                                       "     -- 1 error encountered.\n\n"
                                       " Total of 1 file scanned.\n"
                                       "     -- 1 file has trustee assignment.\n"
                                       "     -- Total of 1 assignment found.\n"
                                       "     -- 0 error encountered.\n\n")),
            std::string::npos)
      << rpt;

  // The longest start path the walk can enter is taken by -p.
  r = net.qvsave({"-s", "fs1", "-p", entered.substr(4)});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // substr(4) took "SYS:" off the path given to -p, yet the header must name the start path with
  // its volume. As the walk begins at the deep directory, one directory is counted instead of 28,
  // and the sibling that is too long is not met at all.
  h.start_path = entered;
  expect_file(net.file("TRUSTEE.DAT"),
              trustee_header(h) + record("[D]" + entered, "[?]CN=Admin.O=Acme", " R      ") +
                  record("[F]" + file_fits, "[?]CN=Admin.O=Acme", " RW     ") +
                  trustee_trailer("Total of 1 directory scanned.",
                                  "-- 1 directory has trustee assignment.", "1 assignment",
                                  "Total of 1 file scanned.", "-- 1 file has trustee assignment.",
                                  "1 assignment"));
}

TEST(CollectorPaths, AFileWhoseItemPathWouldPassTheClientIsReportedAndLeftOut) {
  // In a directory of 251 characters "AB" gives an item path of 254; "a b"
  // is AB~1 beside it, 256 by its 8.3 name though its long path fits.
  const std::string dir = deep_base() + "\\ABCDEF";
  // The volume has long names but the run is made without -l, so the 8.3 name decides: 251 + 5 =
  // 256, one character past the limit.
  const std::string too_long = dir + "\\AB~1";
  ASSERT_EQ(too_long.size(), 256u);
  collector_fixture net;
  net.build("init\nserver add FS1\nattach FS1\nvolume add FS1 SYS --long\n"
            "object add O=Acme\nobject add CN=Admin.O=Acme\n"
            "mkdir FS1 " + dir + " -p\n" +
            "mkfile FS1 " + dir + "\\AB\n" +
            "grant FS1 " + dir + "\\AB CN=Admin.O=Acme R\n" +
            "mkfile FS1 \"" + dir + "\\a b\"\n" +
            "grant FS1 \"" + dir + "\\a b\" CN=Admin.O=Acme RW\n");
  const testsupport::run_result r = net.qvsave({"-s", "fs1", "-r"});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  const std::string notice = " *** File path too long, not scanned: [" + too_long + "]\n";
  const std::string rpt = net.file("QVSAVE.RPT");
  EXPECT_NE(r.out.find(notice), std::string::npos) << r.out;
  EXPECT_NE(rpt.find(testsupport::crlf(notice)), std::string::npos) << rpt;
  // Counted as a file scan error; the file beside it is saved.
  EXPECT_NE(rpt.find(testsupport::crlf(" Total of 2 files scanned.\n"
                                       "     -- 1 file has trustee assignment.\n"
                                       "     -- Total of 1 assignment found.\n"
                                       "     -- 1 error encountered.\n\n")),
            std::string::npos)
      << rpt;
  const std::string trustees = net.file("TRUSTEE.DAT");
  EXPECT_NE(trustees.find(testsupport::crlf(record("[F]" + dir + "\\AB", "[?]CN=Admin.O=Acme",
                                                   " R      "))),
            std::string::npos)
      << trustees;
  // Only the beginning of the name is searched for, because a path cut to 255 characters would end
  // in "\AB~". Searching for the full "AB~1" would miss such a record.
  EXPECT_EQ(trustees.find("AB~"), std::string::npos) << trustees;
}

TEST(CollectorPaths, ALongFormBeyond511CharactersFallsBackToEightThree) {
  const std::string a(200, 'a');
  const std::string b(200, 'b');
  const std::string c(200, 'c');
  collector_fixture net;
  // Each new directory is given under the 8.3 names of its parents, so a script line holds only
  // one name of 200 characters. SYS:PUBLIC itself gets no grant.
  net.build(
      "init\nserver add FS1\nattach FS1\nvolume add FS1 SYS --long\n"
      "object add O=Acme\nobject add CN=Admin.O=Acme\n"
      "mkdir FS1 SYS:PUBLIC\n"
      "mkdir FS1 SYS:PUBLIC\\" +
      a +
      "\n"
      "grant FS1 SYS:PUBLIC\\AAAAAAAA CN=Admin.O=Acme R\n"
      "mkdir FS1 SYS:PUBLIC\\AAAAAAAA\\" +
      b +
      "\n"
      "grant FS1 SYS:PUBLIC\\AAAAAAAA\\BBBBBBBB CN=Admin.O=Acme RF\n"
      "mkdir FS1 SYS:PUBLIC\\AAAAAAAA\\BBBBBBBB\\" +
      c +
      "\n"
      "grant FS1 SYS:PUBLIC\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC CN=Admin.O=Acme RWF\n");
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-l"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  header_options h;
  h.long_names = true;
  // The two forms can be told apart by their beginning: a long path has a backslash after the
  // volume, "SYS:\PUBLIC", and an 8.3 path has none, "SYS:PUBLIC". The first record is 12 + 200 =
  // 212 characters long.
  std::string trustees = trustee_header(h);
  trustees += record("[D]SYS:\\PUBLIC\\" + a, "[?]CN=Admin.O=Acme", " R      ");
  // 12 + 200 + 1 + 200 characters: still long.
  trustees += record("[D]SYS:\\PUBLIC\\" + a + "\\" + b, "[?]CN=Admin.O=Acme", " R    F ");
  // Another 201 would pass 511: the 8.3 path is written.
  trustees +=
      record("[D]SYS:PUBLIC\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC", "[?]CN=Admin.O=Acme", " RW   F ");
  // The fallback changes only the name. The deepest directory still counts among the four scanned
  // and the three with a trustee; the fourth is SYS:PUBLIC.
  trustees += trustee_trailer("Total of 4 directories scanned.",
                              "-- 3 directories have trustee assignment.", "3 assignments",
                              "Total of 0 files scanned.", "-- 0 file has trustee assignment.",
                              "0 assignment");
  expect_file(net.file("TRUSTEE.DAT"), trustees);
}

TEST(CollectorPaths, OneItemHasOneNameInEveryFileWhenALongNameLookupFails) {
  // The file's long name cannot be read once: the item falls back to its 8.3
  // path, and that one path stands in OWNER.IRM, TRUSTEE.DAT and the batch
  // file alike.
  const std::string tree =
      "init\nserver add FS1\nattach FS1\nvolume add FS1 SYS --long\n"
      "object add O=Acme\nobject add CN=Admin.O=Acme\n"
      "mkdir FS1 SYS:PUBLIC --owner CN=Admin.O=Acme\n"
      "mkdir FS1 \"SYS:PUBLIC\\Long directory\" --owner CN=Admin.O=Acme\n"
      "mkfile FS1 \"SYS:PUBLIC\\Long directory\\Read me.txt\" --owner CN=Admin.O=Acme\n"
      "grant FS1 \"SYS:PUBLIC\\Long directory\\Read me.txt\" CN=Admin.O=Acme R\n"
      "fault add FS1 long-name --path SYS:PUBLIC\\LONGDIRE\\README.TXT --code 0x89FF "
      "--times 1\n";
  // The fault strikes once, so a second lookup of the same file would succeed and return the long
  // path. A program that asked again for each output file would therefore write different names,
  // and the comparisons below would fail.
  const std::string short_path = "SYS:PUBLIC\\LONGDIRE\\README.TXT";
  header_options h;
  h.long_names = true;
  h.owners = true;
  // The lookups of the two directories succeed, so their records keep the long form. The file
  // falls back as a whole path, with LONGDIRE for its parent and not a mix of both forms, and the
  // failed lookup is not counted as a scan error.
  const std::string owners = owner_irm_header(h) +
                             "***[Data]\n[D]SYS:\\PUBLIC\n[?]CN=Admin.O=Acme\n\n" +
                             "***[Data]\n[D]SYS:\\PUBLIC\\Long directory\n[?]CN=Admin.O=Acme\n\n" +
                             "***[Data]\n[F]" + short_path + "\n[?]CN=Admin.O=Acme\n\n" +
                             "\n# Total of 2 directories scanned.\n#      -- 0 error encountered.\n"
                             "# Total of 1 file scanned.\n#      -- 0 error encountered.\n"
                             "\n#                            *** End of Report ***\n";
  const std::string trustees =
      trustee_header(h) + record("[F]" + short_path, "[?]CN=Admin.O=Acme", " R      ") +
      trustee_trailer("Total of 2 directories scanned.", "-- 0 directory has trustee assignment.",
                      "0 assignment", "Total of 1 file scanned.",
                      "-- 1 file has trustee assignment.", "1 assignment");
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debug" : "plain");
    // Each round needs its own network, since the first run uses up the single fault. The expected
    // files are the same in both rounds, so the debug option must not change them.
    collector_fixture net;
    net.build(tree);
    std::vector<std::string> arguments = {"-s", "fs1", "-l", "-o", "-f"};
    if (debug) arguments.push_back("-d");
    testsupport::run_result r = net.qvsave(arguments);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    expect_file(net.file("OWNER.IRM"), owners);
    expect_file(net.file("TRUSTEE.DAT"), trustees);
    // The 8.3 path has no spaces and stands without quotes.
    expect_file(net.file("batchjob.bat"),
                "lrights " + short_path + "   R             /name=.CN=Admin.O=Acme\n");
    // The debug echo shows the long form as far as it was built.
    if (debug) {
      // The echoed path stops after the directory and its backslash, the point at which the file's
      // name could not be added.
      EXPECT_NE(r.out.find("\n     <SYS:\\PUBLIC\\Long directory\\>\n"), std::string::npos)
          << r.out;
    }
  }
}

}  // namespace
