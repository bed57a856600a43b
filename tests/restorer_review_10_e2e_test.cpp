// Reproductions from the review of issue 10 (long-name resolution and the
// data-file readers of QVLOAD). Every test here whose name begins with
// DISABLED_ FAILS TODAY and shows one finding; the lead enables it with the
// fix. Run them with
//   build/bin/e2e_tests --gtest_also_run_disabled_tests --gtest_filter='RestorerReview10*'
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "restorer_e2e_support.h"

namespace {

using namespace restorer_e2e;
using testsupport::crlf;
using testsupport::visible;

const std::string admin = "CN=Admin.OU=IT.O=Acme";
const std::string jane = "CN=Jane.OU=IT.O=Acme";

std::string for_server(std::string script, const std::string& server) {
  for (std::size_t at = script.find("SERVER"); at != std::string::npos;
       at = script.find("SERVER", at + server.size()))
    script.replace(at, 6, server);
  return script;
}

// The lines of an nwsim diff that FS2 holds and FS1 does not: facts the
// restore put where the save never had them.
std::string added_lines(const std::string& diff) {
  std::string added;
  std::size_t at = 0;
  while (at < diff.size()) {
    std::size_t end = diff.find('\n', at);
    if (end == std::string::npos) end = diff.size();
    if (diff.compare(at, 2, "+ ") == 0) added += diff.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return added;
}

// "Long dir" has the 8.3 name LONGDIR, so "LONGDIR", made after it, has
// LONGDI~1. Below "Long dir" five nested directories of 121 characters make
// every path past 511 characters in its long form, so the collector saves
// them in 8.3 form (SYS:\T\LONGDIR\AAAAAAAA\...) after -p '\': LONGDIR
// there is the 8.3 name of "Long dir", and also the long name of another
// directory. nwsim reads each component as a long name first, so parent
// names the directory by its long name and the levels below by 8.3 names.
std::string nested_below(const std::string& parent) {
  std::string script;
  std::string below = parent;
  for (char letter : {'a', 'b', 'c', 'd', 'e'}) {
    script += "mkdir SERVER \"" + below + "\\" + std::string(121, letter) + "\"\n";
    below += "\\" + std::string(8, static_cast<char>(letter - 'a' + 'A'));
  }
  return script + "mkfile SERVER \"" + below + "\\Deep file.txt\"\n";
}

struct fallback_case {
  const char* name;
  bool other_has_the_same_tree;  // "LONGDIR" holds directories of the same names
};

void PrintTo(const fallback_case& c, std::ostream* out) {
  *out << c.name;
}

class RestorerReview10Fallback : public ::testing::TestWithParam<fallback_case> {};

// Fails today: the component LONGDIR is matched to the long name of
// "LONGDIR" first, so the record is lost ("does not exist") or, when that
// directory holds the same names, its rights (the supervisor right here)
// go to the other tree and the run reports them made.
TEST_P(RestorerReview10Fallback, DISABLED_An83PathNeverReachesAnotherEntryByItsLongName) {
  const fallback_case& c = GetParam();
  std::string entries =
      "mkdir SERVER SYS:T\nmkdir SERVER \"SYS:T\\Long dir\"\n"
      "mkdir SERVER SYS:T\\LONGDIR\n" +
      nested_below("SYS:T\\Long dir");
  if (c.other_has_the_same_tree) entries += nested_below("SYS:T\\LONGDIR");
  const std::string deep = "SYS:T\\Long dir\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE";
  network net(expect_tree + "volume add FS1 SYS --long\nvolume add FS2 SYS --long\n" +
              for_server(entries, "FS1") + for_server(entries, "FS2") + "grant FS1 \"" + deep +
              "\" " + jane + " SRWCEMFA\ngrant FS1 \"" + deep + "\\Deep file.txt\" " + admin +
              " RF\n");
  workspace work;
  const run_result saved =
      run_in("QVSAVE", net, work, {"-s", "FS1", "-v", "SYS", "-p", "\\", "-l"});
  ASSERT_EQ(saved.exit_code, 0) << saved.out;
  ASSERT_NE(work.read("TRUSTEE.DAT").find("[D]SYS:\\T\\LONGDIR\\AAAAAAAA\\"), std::string::npos);

  const run_result restored = qvload(net, work, {"-s", "FS2", "-r"});

  EXPECT_EQ(restored.exit_code, 0);
  const run_result diff = net.nwsim({"diff", "FS1", "FS2"});
  EXPECT_EQ(added_lines(diff.out), "") << visible(work.read("QVLOAD.RPT"));
  if (!c.other_has_the_same_tree) {
    EXPECT_EQ(diff.out, "") << visible(work.read("QVLOAD.RPT"));
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, RestorerReview10Fallback,
                         ::testing::Values(fallback_case{"the_other_directory_is_empty", false},
                                           fallback_case{"the_other_directory_has_the_same_names",
                                                         true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
