// QVLOAD on data files saved with long names ("[L]EnableLongNameSupport"):
// the long-name paths are found on the target by their long names, and by
// 8.3 names where the collector fell back to them; a long name is never
// taken for another entry's 8.3 name; names with a dot or trailing blanks
// are found; a directory listing that fails refuses only the record that
// met it; a missing directory whose name is an 8.3 name is created, and a
// volume without the LONG name space is read by 8.3 names. The client
// creates directories under 8.3 names only, so a missing long-named
// directory is not created.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/restorer.h"

namespace {

using namespace restorer_e2e;
using testsupport::crlf;
using testsupport::visible;

std::string files_on(const std::string& server) {
  return "volume add " + server + " SYS --long\n" + "volume add " + server + " DATA\n" + "mkdir " +
         server + " \"SYS:APPS\\Long directory name\" -p\n" + "mkfile " + server +
         " \"SYS:APPS\\Long directory name\\Read me first.txt\"\n" + "mkdir " + server +
         " SYS:PUBLIC\n" + "mkfile " + server + " \"SYS:PUBLIC\\Report file.txt\"\n" + "mkdir " +
         server + " DATA:REPORTS\n";
}

const std::string base_network =
    acme_admin_tree +
    "object add CN=Jane.OU=IT.O=Acme\n"
    "server add FS1\n"
    "server add FS2\n"
    "server add EXPECT\n"
    "attach FS1\n"
    "attach FS2\n" +
    files_on("FS2") + files_on("EXPECT");

const std::string admin = "CN=Admin.OU=IT.O=Acme";
const std::string jane = "CN=Jane.OU=IT.O=Acme";

std::string record(const std::string& item, const std::string& name, const std::string& rights) {
  return "***[Data]\n" + item + "\n[?]" + name + "\n***" + rights + "\n\n";
}

std::string assigned(const std::string& name, const std::string& rights, const std::string& item) {
  return " " + name + " is assigned " + rights + "\n     --> " + item + "\n";
}

const std::string enabling = " ** Enabling Long Name Support **\n\n";

TEST(RestorerLongNames, TrusteesAreRestoredByLongNamesAndNeverOntoAnotherEntry) {
  network net(base_network + "grant EXPECT \"SYS:APPS\\Long directory name\" " + admin + " RF\n" +
              "grant EXPECT \"SYS:APPS\\Long directory name\\Read me first.txt\" " + jane +
              " RW\n" + "mkdir EXPECT SYS:APPS\\NEWDIR\n" + "grant EXPECT SYS:APPS\\NEWDIR " +
              jane + " RWCEMF\n" + "grant EXPECT DATA:REPORTS " + admin + " R\n");
  workspace work;
  work.write("TRUSTEE.DAT", "[S]NDS_Mode\n[L]EnableLongNameSupport\n[K]Create_Directory\n" +
                                record("[D]SYS:\\APPS\\Long directory name", admin, "[ R    F ]") +
                                record("[F]SYS:\\APPS\\long DIRECTORY name\\Read me first.txt",
                                       jane, "[ RW     ]") +
                                // Only "Report file.txt" is there, with the 8.3 name REPORTFI.TXT.
                                record("[F]SYS:\\PUBLIC\\reportfi.txt", admin, "[SRWCEMFA]") +
                                // The client creates directories under 8.3 names only.
                                record("[D]SYS:\\APPS\\New long directory", jane, "[ RWCEMF ]") +
                                record("[D]SYS:\\APPS\\NEWDIR", jane, "[ RWCEMF ]") +
                                record("[D]DATA:\\REPORTS", admin, "[ R      ]"));

  const run_result result = qvload(net, work, {"-s", "FS2", "-r"});

  const std::string pass =
      enabling + " ** Create_Directory **\n\n" +
      assigned(admin, "[ R    F ]", "[D][SYS:\\APPS\\Long directory name]") +
      assigned(jane, "[ RW     ]", "[F][SYS:\\APPS\\long DIRECTORY name\\Read me first.txt]") +
      "File <SYS:\\PUBLIC\\reportfi.txt> does not exist. Cannot assign rights.\n" +
      "Directory <SYS:\\APPS\\New long directory> does not exist.\n >> Not Created <<\n" +
      "Directory <SYS:\\APPS\\NEWDIR> does not exist.\n >> Created <<\n" +
      assigned(jane, "[ RWCEMF ]", "[D][SYS:\\APPS\\NEWDIR]") +
      assigned(admin, "[ R      ]", "[D][DATA:\\REPORTS]");
  const std::string summary = summary_title + " *** Long name support enabled.\n" +
                              trustee_summary(4, 3, 2, 1) + no_owner_irm_summary;
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(visible(work.read("QVLOAD.RPT")),
            visible(crlf(report_header("FS2", "", false) + data_set_line + trustee_pass_title +
                         pass + summary + report_end)));
  EXPECT_EQ(net.differences("FS2", "EXPECT"), "");
}

TEST(RestorerLongNames, OwnersAndMasksAreRestoredByLongNames) {
  network net(base_network + "owner EXPECT \"SYS:APPS\\Long directory name\" " + admin + "\n" +
              "irm EXPECT \"SYS:APPS\\Long directory name\" RF\n" +
              "owner EXPECT \"SYS:APPS\\Long directory name\\Read me first.txt\" " + jane + "\n" +
              "irm EXPECT \"SYS:APPS\\Long directory name\\Read me first.txt\" -\n");
  workspace work;
  work.write("OWNER.IRM",
             "[S]NDS_Mode\n[O]Ownership\n[I]IRM\n[L]EnableLongNameSupport\n"
             "***[Data]\n[D]SYS:\\APPS\\Long directory name\n[?]" +
                 admin +
                 "\n***[ R    F ]\n\n"
                 "***[Data]\n[F]SYS:\\APPS\\Long directory name\\Read me first.txt\n[?]" +
                 jane +
                 "\n***[        ]\n\n"
                 "***[Data]\n[F]SYS:\\PUBLIC\\reportfi.txt\n[?]" +
                 admin + "\n***[SRWCEMFA]\n\n");

  const run_result result = qvload(net, work, {"-s", "FS2", "-r", "-t", "-o", "-i"});

  EXPECT_EQ(result.exit_code, 0);
  const std::string report = work.read("QVLOAD.RPT");
  EXPECT_NE(report.find(crlf(enabling)), std::string::npos) << visible(report);
  EXPECT_NE(report.find(crlf(" *** Unable to update:\n"
                             "     --> [F][SYS:\\PUBLIC\\reportfi.txt]\n"
                             " *** Above file does not exist ***\n\n")),
            std::string::npos)
      << visible(report);
  EXPECT_NE(report.find(crlf(summary_title + " *** Long name support enabled.\n")),
            std::string::npos);
  EXPECT_NE(report.find(crlf(owner_irm_summary({1, 1, 1}, {1, 1, 1}, true, true))),
            std::string::npos)
      << visible(report);
  EXPECT_EQ(net.differences("FS2", "EXPECT"), "");
}

// Where the collector could not convert a path it writes the 8.3 form,
// without the backslash after the colon: such a path is taken as an 8.3 path,
// never read as long names. A path of the long form whose name could be an
// 8.3 name, and is one entry's long name and another entry's 8.3 name,
// could mean either: it is refused in both passes and counted as an error.
// "Dir" and "Dir " side by side are each reached by their own path line, the
// blank the line ends with included.
TEST(RestorerLongNames, PathsIn83FormAreTakenAsSuchAndAmbiguousOnesAreRefused) {
  std::string more;
  for (const char* server : {"FS2", "EXPECT"})
    more += std::string("mkfile ") + server + " SYS:PUBLIC\\reportfi.txt\nmkdir " + server +
            " SYS:APPS\\Dir\nmkdir " + server + " \"SYS:APPS\\Dir \"\n";
  network net(base_network + more + "grant EXPECT \"SYS:PUBLIC\\Report file.txt\" " + admin +
              " RF\n" + "grant EXPECT \"SYS:APPS\\Long directory name\" " + jane + " RW\n" +
              "grant EXPECT SYS:APPS\\Dir " + jane + " SRWCEMFA\n" + "grant EXPECT \"SYS:APPS\\Dir \" " +
              admin + " R\n" + "owner EXPECT \"SYS:PUBLIC\\Report file.txt\" " + jane + "\n" +
              "irm EXPECT \"SYS:PUBLIC\\Report file.txt\" R\n" + "owner EXPECT SYS:APPS\\Dir " + jane +
              "\nirm EXPECT SYS:APPS\\Dir SRWCEMFA\n" + "owner EXPECT \"SYS:APPS\\Dir \" " + admin +
              "\nirm EXPECT \"SYS:APPS\\Dir \" RF\n");
  workspace work;
  work.write("TRUSTEE.DAT", "[S]NDS_Mode\n[L]EnableLongNameSupport\n" +
                                record("[F]SYS:PUBLIC\\REPORTFI.TXT", admin, "[ R    F ]") +
                                record("[D]SYS:APPS\\LONGDIRE", jane, "[ RW     ]") +
                                record("[F]SYS:\\PUBLIC\\REPORTFI.TXT", admin, "[SRWCEMFA]") +
                                record("[D]SYS:\\APPS\\Dir", jane, "[SRWCEMFA]") +
                                record("[D]SYS:\\APPS\\Dir ", admin, "[ R      ]"));
  work.write("OWNER.IRM",
             "[S]NDS_Mode\n[O]Ownership\n[I]IRM\n[L]EnableLongNameSupport\n"
             "***[Data]\n[F]SYS:\\PUBLIC\\REPORTFI.TXT\n[?]" +
                 admin +
                 "\n***[SRWCEMFA]\n\n"
                 "***[Data]\n[F]SYS:PUBLIC\\REPORTFI.TXT\n[?]" +
                 jane +
                 "\n***[ R      ]\n\n"
                 "***[Data]\n[D]SYS:\\APPS\\Dir\n[?]" +
                 jane +
                 "\n***[SRWCEMFA]\n\n"
                 "***[Data]\n[D]SYS:\\APPS\\Dir \n[?]" +
                 admin + "\n***[ R    F ]\n\n");

  const run_result result = qvload(net, work, {"-s", "FS2", "-r", "-o", "-i"});

  const std::string refused =
      " *** Record refused: ambiguous name in path [SYS:\\PUBLIC\\REPORTFI.TXT].\n";
  const std::string owner_set = " is assigned ownership to:\n     --> ";
  const std::string pass =
      trustee_pass_title + enabling +
      assigned(admin, "[ R    F ]", "[F][SYS:PUBLIC\\REPORTFI.TXT]") +
      assigned(jane, "[ RW     ]", "[D][SYS:APPS\\LONGDIRE]") + refused +
      assigned(jane, "[SRWCEMFA]", "[D][SYS:\\APPS\\Dir]") +
      assigned(admin, "[ R      ]", "[D][SYS:\\APPS\\Dir]") + owner_irm_pass_title(true, true) +
      enabling + refused + " " + jane + owner_set +
      "[F][SYS:PUBLIC\\REPORTFI.TXT]\n IRM of [ R      ] assigned.\n\n " + jane + owner_set +
      "[D][SYS:\\APPS\\Dir]\n IRM of [SRWCEMFA] assigned.\n\n " + admin + owner_set +
      "[D][SYS:\\APPS\\Dir]\n IRM of [ R    F ] assigned.\n\n";
  const std::string summary = summary_title + " *** Long name support enabled.\n" +
                              trustee_summary(3, 3, 2, 1) +
                              owner_irm_summary({2, 2, 2}, {2, 1, 1}, true, true);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(
      visible(work.read("QVLOAD.RPT")),
      visible(crlf(report_header("FS2", "", false) + data_set_line + pass + summary + report_end)));
  EXPECT_EQ(net.differences("FS2", "EXPECT"), "");
}

// The debug lines of a long-name path that names nothing carry the code the
// client's search of its directory ended with, in both passes.
TEST(RestorerLongNames, DebugLinesCarryTheCodeTheClientReturned) {
  network net(base_network);
  workspace work;
  work.write("TRUSTEE.DAT", "[L]EnableLongNameSupport\n" +
                                record("[D]SYS:\\APPS\\Gone directory", admin, "[ R    F ]"));
  work.write("OWNER.IRM", "[O]Ownership\n[I]IRM\n[L]EnableLongNameSupport\n"
                          "***[Data]\n[D]SYS:\\APPS\\Gone directory\n[?]" +
                              admin + "\n***[ R    F ]\n\n");

  const run_result result = qvload(net, work, {"-s", "FS2", "-d", "-o", "-i"});

  EXPECT_EQ(result.exit_code, 0);
  const std::string code = "NWScanFileInformation2 failed: 0x89ff (35327)\n\n";
  EXPECT_NE(result.out.find("Directory <SYS:\\APPS\\Gone directory> does not exist.\n"
                            "Trustee <" +
                            admin + "> not assigned.\n" + code),
            std::string::npos)
      << visible(result.out);
  EXPECT_NE(result.out.find(" *** Unable to update:\n     --> [D][SYS:\\APPS\\Gone directory]\n"
                            " *** Above directory does not exist ***\n\n" +
                            code),
            std::string::npos)
      << visible(result.out);
}

// Saves written by QVSAVE with -l from FS1 restored onto FS2, which holds the
// same entries without their trustees, owners and masks: every record the
// collector wrote is restored, whatever form its path took, or refused with
// the line that says why (a path that could mean two entries).
struct saved_case {
  const char* name;
  std::string entries;  // nwsim commands run for FS1 and for FS2 (SERVER stands for the name)
  std::string facts;    // trustees, owners and masks on FS1
  std::string target;   // further nwsim commands for FS2 (faults)
  std::vector<std::string> save_options;  // beyond -s FS1 -v SYS -l -o -i
  std::string diff;     // what nwsim diff FS1 FS2 shows afterwards ("" when they agree)
  std::vector<std::string> in_report;  // texts the report must hold
};

void PrintTo(const saved_case& c, std::ostream* out) {
  *out << c.name;
}

std::string for_server(std::string script, const std::string& server) {
  for (std::size_t at = script.find("SERVER"); at != std::string::npos;
       at = script.find("SERVER", at + server.size()))
    script.replace(at, 6, server);
  return script;
}

std::vector<saved_case> saved_cases() {
  // Five nested directories of 121 characters: 615 characters in the long
  // form, past the collector's 511, so their paths are saved in 8.3 form,
  // with the backslash after the colon of a save from the root.
  std::string nested = "mkdir SERVER \"SYS:" + std::string(121, 'a') + "\"\n";
  std::string short_parent = "SYS:AAAAAAAA";
  for (char letter : {'b', 'c', 'd', 'e'}) {
    nested += "mkdir SERVER \"" + short_parent + "\\" + std::string(121, letter) + "\"\n";
    short_parent += "\\" + std::string(8, static_cast<char>(letter - 'a' + 'A'));
  }
  nested += "mkfile SERVER \"" + short_parent + "\\Deep file.txt\"\n";
  const std::string deep = short_parent;
  const std::string third = "SYS:AAAAAAAA\\BBBBBBBB\\CCCCCCCC";

  // "Long dir" has the 8.3 name LONGDIR, so "LONGDIR", made after it, has
  // another. Below "Long dir" the five nested directories make the paths too
  // long for their long form: they are saved as SYS:\T\LONGDIR\AAAAAAAA\...,
  // where LONGDIR is the 8.3 name of "Long dir" and the long name of the
  // other directory. Such a path could mean either: its records are refused,
  // and nothing reaches the other directory, even where it holds the same
  // names.
  auto nested_below = [](const std::string& parent) {
    std::string script;
    std::string below = parent;
    for (char letter : {'a', 'b', 'c', 'd', 'e'}) {
      script += "mkdir SERVER \"" + below + "\\" + std::string(121, letter) + "\"\n";
      below += "\\" + std::string(8, static_cast<char>(letter - 'a' + 'A'));
    }
    return script + "mkfile SERVER \"" + below + "\\Deep file.txt\"\n";
  };
  const std::string two_dirs =
      "mkdir SERVER SYS:T\nmkdir SERVER \"SYS:T\\Long dir\"\nmkdir SERVER SYS:T\\LONGDIR\n" +
      nested_below("SYS:T\\Long dir");
  const std::string in_long_dir = "SYS:T\\Long dir\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE";
  const std::string fallback_facts = "grant FS1 \"" + in_long_dir + "\" " + jane +
                                     " SRWCEMFA\ngrant FS1 \"" + in_long_dir +
                                     "\\Deep file.txt\" " + admin + " RF\n";
  std::string long_deep = "SYS:\\T\\Long dir";
  for (char letter : {'a', 'b', 'c', 'd', 'e'}) long_deep += "\\" + std::string(121, letter);
  const std::string fallback_diff = "- \"" + long_deep + "\" T SRWCEMFA " + jane + "\n- \"" +
                                    long_deep + "\\Deep file.txt\" T -R----F- " + admin + "\n";
  const std::string ambiguous_deep =
      " *** Record refused: ambiguous name in path "
      "[SYS:\\T\\LONGDIR\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE].\n";

  std::string large_directory = "mkdir SERVER SYS:BIG\n";
  std::string large_directory_facts;
  const std::string long_stem(190, 'n');
  for (int i = 0; i < 6000; ++i) {
    const std::string name = "\"SYS:BIG\\" + long_stem + " " + std::to_string(100000 + i) + ".txt\"";
    large_directory += "mkfile SERVER " + name + "\n";
    if (i % 97 == 0) large_directory_facts += "grant FS1 " + name + " " + jane + " RW\n";
    if (i % 89 == 0) large_directory_facts += "owner FS1 " + name + " " + admin + "\nirm FS1 " + name + " R\n";
  }

  return {
      {"an_8_3_path_that_is_another_entry_s_long_name",
       two_dirs,
       fallback_facts,
       "",
       {"-p", "\\"},
       fallback_diff,
       {ambiguous_deep}},
      {"an_8_3_path_that_is_another_entry_s_long_name_with_the_same_names_below",
       two_dirs + nested_below("SYS:T\\LONGDIR"),
       fallback_facts,
       "",
       {"-p", "\\"},
       fallback_diff,
       {ambiguous_deep}},
      {"paths_saved_in_8_3_form_from_the_root",
       nested,
       "grant FS1 " + deep + " " + admin + " RF\n" + "grant FS1 \"" + deep + "\\Deep file.txt\" " +
           jane + " RW\n" + "owner FS1 " + deep + " " + jane + "\nirm FS1 " + deep + " R\n" +
           "owner FS1 \"" + deep + "\\Deep file.txt\" " + admin + "\n" + "grant FS1 " + third +
           " " + jane + " SRWCEMFA\n",
       "",
       {"-p", "\\"},
       "",
       {"[D]SYS:\\" + deep.substr(4)}},
      {"a_name_beginning_with_a_dot",
       "mkdir SERVER SYS:HOME\nmkfile SERVER SYS:HOME\\.profile\nmkfile SERVER SYS:HOME\\profile\n",
       "grant FS1 SYS:HOME\\.profile " + admin + " RW\nowner FS1 SYS:HOME\\.profile " + jane +
           "\nirm FS1 SYS:HOME\\.profile R\ngrant FS1 SYS:HOME\\profile " + jane + " R\n",
       "",
       {"-p", "\\"},
       "",
       {"[F]SYS:\\HOME\\.profile"}},
      {"long_names_ending_in_blanks",
       "mkdir SERVER \"SYS:Archive \"\nmkfile SERVER \"SYS:Archive \\Notes  \"\n",
       "grant FS1 \"SYS:Archive \" " + admin + " RF\ngrant FS1 \"SYS:Archive \\Notes  \" " + jane +
           " RW\nowner FS1 \"SYS:Archive \\Notes  \" " + admin +
           "\nirm FS1 \"SYS:Archive \\Notes  \" R\nirm FS1 \"SYS:Archive \" RF\n",
       "",
       {"-p", "\\"},
       "",
       {" " + admin + " is assigned [ R    F ]\n     --> [D][SYS:\\Archive]\n"}},
      // Each reached by its own path line, the blanks its line ends with
      // included.
      {"names_that_differ_only_in_blanks_at_their_end",
       "mkdir SERVER SYS:N\nmkfile SERVER SYS:N\\Trail\nmkfile SERVER \"SYS:N\\Trail  \"\n"
       "mkdir SERVER \"SYS:N\\ lead\"\nmkdir SERVER \"SYS:N\\ lead \"\n",
       "grant FS1 SYS:N\\Trail " + admin + " RF\ngrant FS1 \"SYS:N\\Trail  \" " + jane +
           " RW\nowner FS1 \"SYS:N\\Trail  \" " + admin + "\nirm FS1 \"SYS:N\\Trail  \" R\n" +
           "grant FS1 \"SYS:N\\ lead\" " + jane + " R\ngrant FS1 \"SYS:N\\ lead \" " + admin +
           " SRWCEMFA\nirm FS1 \"SYS:N\\ lead \" F\n",
       "",
       {"-p", "\\"},
       "",
       {"[F]SYS:\\N\\Trail  \n"}},
      // Past the restorer's bound on the listings it holds (6,000 names of
      // 200 characters): the directory is searched in place, in the order
      // the collector walked it.
      {"a_directory_too_large_to_hold_listed", large_directory, large_directory_facts, "",
       {"-p", "\\"}, "", {}},
      // One failed step of a directory listing refuses the record that met
      // it, and the next record in that directory asks again.
      {"a_listing_that_fails_once",
       "mkdir SERVER SYS:PUBLIC\nmkfile SERVER \"SYS:PUBLIC\\First file.txt\"\n"
       "mkfile SERVER \"SYS:PUBLIC\\Second file.txt\"\nmkfile SERVER \"SYS:PUBLIC\\Third file.txt\"\n",
       "grant FS1 \"SYS:PUBLIC\\First file.txt\" " + admin + " RF\ngrant FS1 \"SYS:PUBLIC\\Second file.txt\" " +
           admin + " RW\ngrant FS1 \"SYS:PUBLIC\\Third file.txt\" " + jane + " R\n",
       "fault add FS2 find-next --path SYS:PUBLIC\\* --code 0x8801 --times 1\n",
       {"-p", "\\"},
       "- \"SYS:\\PUBLIC\\First file.txt\" T -R----F- " + admin + "\n",
       {" *** Listing of [SYS:PUBLIC] failed: 0x8801 (34817)\n " + admin +
            " is assigned [ RW     ]\n     --> [F][SYS:\\PUBLIC\\Second file.txt]\n",
        trustee_summary(0, 0, 3, 2)}},
  };
}

class SavedWithLongNames : public ::testing::TestWithParam<saved_case> {};

TEST_P(SavedWithLongNames, EveryRecordTheCollectorWroteIsRestoredOrSaysWhyNot) {
  const saved_case& c = GetParam();
  network net(
      "init --tree ACME --context OU=IT.O=Acme\nobject add O=Acme\nobject add OU=IT.O=Acme\n"
      "object add " +
      admin + "\nobject add " + jane +
      "\nserver add FS1\nserver add FS2\nattach FS1\nattach FS2\n"
      "volume add FS1 SYS --long\nvolume add FS2 SYS --long\n" +
      for_server(c.entries, "FS1") + for_server(c.entries, "FS2") + c.facts + c.target);
  workspace work;
  std::vector<std::string> save = {"-s", "FS1", "-v", "SYS", "-l", "-o", "-i"};
  save.insert(save.end(), c.save_options.begin(), c.save_options.end());
  const run_result saved = run_in("QVSAVE", net, work, save);
  ASSERT_EQ(saved.exit_code, 0) << saved.out;

  const run_result restored = qvload(net, work, {"-s", "FS2", "-r", "-o", "-i"});

  EXPECT_EQ(restored.exit_code, 0) << restored.out;
  const std::string report = work.read("QVLOAD.RPT");
  const std::string saved_trustees = work.read("TRUSTEE.DAT");
  for (const std::string& text : c.in_report)
    EXPECT_TRUE(report.find(crlf(text)) != std::string::npos ||
                saved_trustees.find(crlf(text)) != std::string::npos)
        << visible(text) << "\nreport:\n"
        << visible(report) << "\nsaved:\n"
        << visible(saved_trustees);
  const run_result diff = net.nwsim({"diff", "FS1", "FS2"});
  EXPECT_EQ(diff.out, c.diff) << visible(report);
}

INSTANTIATE_TEST_SUITE_P(Saves, SavedWithLongNames, ::testing::ValuesIn(saved_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Long-form paths have the collector's long-name field of 511 characters: a
// path that the server holds in 255 characters is 256 long with the
// backslash after the colon, and is restored. Beyond 511, and for a path of
// the 8.3 form beyond 255, the record is refused.
TEST(RestorerLongNames, LongFormPathsHaveTheLongNameField) {
  const std::string deep =
      "SYS:" + std::string(100, 'A') + "\\" + std::string(100, 'B') + "\\" + std::string(49, 'C');
  ASSERT_EQ(deep.size(), 255u);
  const std::string on_both = "mkdir FS1 \"" + deep + "\" -p\nmkdir FS2 \"" + deep + "\" -p\n";
  network net(base_network + "volume add FS1 SYS --long\n" + on_both + "grant FS1 \"" + deep +
              "\" " + admin + " RF\n");
  workspace work;
  ASSERT_EQ(run_in("QVSAVE", net, work, {"-s", "FS1", "-v", "SYS", "-p", "\\", "-l"}).exit_code, 0);
  const std::string saved = work.read("TRUSTEE.DAT");
  const std::string long_form = "SYS:\\" + deep.substr(4);
  ASSERT_NE(saved.find("[D]" + long_form + "\r\n"), std::string::npos) << visible(saved);
  // Records of the other forms, refused.
  const std::string too_long = "SYS:\\" + std::string(200, 'A') + "\\" + std::string(200, 'B') +
                               "\\" + std::string(105, 'C');
  ASSERT_EQ(too_long.size(), 512u);
  const std::string too_long_83 = "SYS:PUBLIC\\" + std::string(245, 'X');
  work.write_bytes("TRUSTEE.DAT", saved + crlf(record("[D]" + too_long, admin, "[SRWCEMFA]") +
                                               record("[D]" + too_long_83, admin, "[SRWCEMFA]")));

  const run_result result = qvload(net, work, {"-s", "FS2", "-r"});

  EXPECT_EQ(result.exit_code, 0);
  const std::string report = work.read("QVLOAD.RPT");
  EXPECT_NE(report.find(crlf(assigned(admin, "[ R    F ]", "[D][" + long_form + "]") +
                             " *** Record refused: path longer than 511 characters.\n"
                             " *** Record refused: path longer than 255 characters.\n")),
            std::string::npos)
      << visible(report);
  const std::string top = "SYS:" + std::string(100, 'A');
  const run_result diff = net.nwsim({"diff", "FS1:" + top, "FS2:" + top});
  EXPECT_EQ(diff.exit_code, 0) << diff.out << diff.err;
}

}  // namespace
