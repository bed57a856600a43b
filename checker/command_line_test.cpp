/*
 * Runs scan_command_line on sample command lines and checks its result, the options it fills and
 * the text it prints. Both tests go through scan, which builds the argument vector, captures the
 * console and returns what came out. The first covers the option letters, the second a table of
 * usage requests, refusals and accepted edge cases.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"

namespace {

struct scanned {
  check_options options;
  command_line_result result = command_line_result::go_on;
  std::string output;  // plain standard output of the scan
};

// Takes the arguments by value because argv holds writable pointers into these strings, which must
// last through the scan.
scanned scan(std::vector<std::string> arguments) {
  scanned s;
  console_reset();
  console_capture(&s.output);
  std::vector<char*> argv;
  std::string program = "QVCHECK";
  argv.push_back(program.data());
  for (std::string& a : arguments) argv.push_back(a.data());
  // The closing null is not part of argc: for -s FS2 the vector holds four pointers and argc is 3.
  argv.push_back(nullptr);
  s.result = scan_command_line(static_cast<int>(argv.size()) - 1, argv.data(), s.options);
  // The capture points into the local s, so it ends before s is returned.
  console_capture(nullptr);
  return s;
}

TEST(CheckerCommandLine, EveryLetterSetsItsOption) {
  // The padded lower-case name comes back as FS2. -t is left out so that the last check can show
  // it stays off.
  const scanned s = scan({"-s", " fs2 ", "-b", "-3", "-r", "-a", "-o", "-i", "-d", "-v", "-x"});
  EXPECT_EQ(s.result, command_line_result::go_on);
  EXPECT_EQ(s.output, "");
  const check_options& o = s.options;
  EXPECT_EQ(o.server_name, "FS2");
  EXPECT_TRUE(o.bindery_mode && o.back_to_3x && o.report_on && o.append_report && o.process_owner &&
              o.process_irm && o.debug_flag && o.verbose && o.extras);
  EXPECT_FALSE(o.no_trustee);

  // Here the name is attached to its letter. -T is absent because only the lower-case t is an
  // option.
  const scanned upper = scan({"-Sfs2", "-B", "-R", "-A", "-O", "-I", "-D", "-V", "-X"});
  EXPECT_EQ(upper.result, command_line_result::go_on);
  EXPECT_EQ(upper.options.server_name, "FS2");
  EXPECT_TRUE(upper.options.bindery_mode && upper.options.report_on && upper.options.extras &&
              upper.options.verbose && upper.options.process_owner);
  EXPECT_TRUE(scan({"-s", "FS2", "-t", "-o"}).options.no_trustee);
}

TEST(CheckerCommandLine, UsageOrRefusal) {
  const std::string hint = "Usage: QVCHECK -s server [options]; QVCHECK -? lists them.\n";
  // Exactly server_name_limit characters: 51 are accepted, and the 52 built from it below are
  // refused rather than cut.
  const std::string name51(51, 'N');
  const struct {
    std::vector<std::string> arguments;
    command_line_result result;
    std::string output;
  } cases[] = {
      {{"-?"}, command_line_result::usage, ""},
      {{"-s", "FS2", "-h"}, command_line_result::usage, ""},
      {{"-H", "-o"}, command_line_result::usage, ""},
      // A wrong option is refused even beside -?.
      {{"-?", "-q"}, command_line_result::refused, hint},
      {{"-q", "-s", "FS2"}, command_line_result::refused, hint},
      // QVLOAD takes an argument after the collector's -T; here -T is
      // unknown and its argument unexpected.
      {{"-T", "x", "-s", "FS2"}, command_line_result::refused, "Unexpected argument [x].\n" + hint},
      {{}, command_line_result::refused, "Must specify a server name [-s].\n" + hint},
      {{"-s"}, command_line_result::refused, hint},
      {{"-s", "FS2", "-s"}, command_line_result::refused, hint},
      {{"-s", ""}, command_line_result::refused, "Missing name for -s parameter\n" + hint},
      {{"-s", name51}, command_line_result::go_on, ""},
      {{"-s", name51 + "N"},
       command_line_result::refused,
       "Missing name for -s parameter\n" + hint},
      {{"-s", "FS2", "extra"},
       command_line_result::refused,
       "Unexpected argument [extra].\n" + hint},
      {{"-s", "FS2", "--", "-o"},
       command_line_result::refused,
       "Unexpected argument [-o].\n" + hint},
      {{"-s", "FS2", "-t"},
       command_line_result::refused,
       "Nothing to check: -t without -o or -i.\n" + hint},
      {{"-s", "FS2", "-t", "-i"}, command_line_result::go_on, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.back());
    const scanned s = scan(c.arguments);
    EXPECT_EQ(s.result, c.result);
    // Compared whole: a refusal's own line must come before the hint, and usage or success must
    // print nothing. The scanner's complaints go to standard error, so -q leaves only the hint.
    EXPECT_EQ(s.output, c.output);
  }
}

}  // namespace
