/*
 * Feeds argument lists to scan_command_line and compares what it leaves behind: the options, the
 * first data set, the error count, the exit request and the printed text. Each scan starts from a
 * new collector_run, so a field that no option set, or whose option was refused, must still show
 * its default. The ZAP tests add typed keys and the access code's environment variable, which has
 * to be set before the scan because -Z reads it when it is met.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console.h"
#include "keyboard.h"

namespace {

struct scanned {
  collector_run run;
  command_line_result result;
  std::string output;  // plain standard output of the scan
};

// Scans the arguments (after the program name) with keys from the script.
void scan(scanned& s, std::vector<std::string> arguments, const std::string& keys = "") {
  console_reset();
  console_capture(&s.output);
  keyboard_use_script(keys);
  std::vector<char*> argv;
  std::string program = "QVSAVE";
  // The scan takes writable char pointers as main does; they point into this function's own
  // strings, which live until it returns.
  argv.push_back(program.data());
  for (std::string& a : arguments) argv.push_back(a.data());
  // A null entry closes the list as in main and is left out of the count: for -s fs1 the vector
  // holds four entries and argc is 3.
  argv.push_back(nullptr);
  s.result = scan_command_line(s.run, static_cast<int>(argv.size()) - 1, argv.data());
  console_capture(nullptr);
}

TEST(CommandLine, ArgumentsAreCheckedAndStored) {
  struct option_case {
    std::vector<std::string> arguments;
    int errors;
    std::string output;
    std::string server;
    std::string volume;
    std::string path;
  };
  const std::string name57(57, 'N');
  const std::string name58(58, 'N');
  // The length cases meet at 255. A volume of 99, the colon and a path of 151 make 251, and a
  // backslash with *.* brings the search path to 255, which fits; one more volume letter gives
  // 256. The root needs no extra backslash: 250 + 1 + 1 + 3 is 255 too. That check runs after the
  // options are stored, so a refused pair still stands in the data set.
  const option_case cases[] = {
      {{"-s", " fs1 "}, 0, "", "FS1", "SYS:", "PUBLIC"},
      {{"-Sfs1", "-Vdata", "-p", "/public/nls"}, 0, "", "FS1", "DATA", "\\PUBLIC\\NLS"},
      // A trailing backslash would make the walk search SYS:PUBLIC\\*.*
      // and miss every entry; only the root keeps its one.
      {{"-p", "public/"}, 0, "", "**", "SYS:", "PUBLIC"},
      {{"-p", "/public/nls\\/ "}, 0, "", "**", "SYS:", "\\PUBLIC\\NLS"},
      {{"-p", "\\"}, 0, "", "**", "SYS:", "\\"},
      {{"-p", "//"}, 0, "", "**", "SYS:", "\\"},
      {{"-s", "**"}, 0, "", "**", "SYS:", "PUBLIC"},
      {{"-s", " \t"}, 1, "Missing name for -s parameter.\n", "**", "SYS:", "PUBLIC"},
      {{"-v", ""}, 1, "Missing name for -v parameter.\n", "**", "SYS:", "PUBLIC"},
      {{"-p", "  "}, 1, "Missing name for -p parameter.\n", "**", "SYS:", "PUBLIC"},
      {{"-s", name57}, 0, "", name57, "SYS:", "PUBLIC"},
      // Longer than its field: refused, never cut into another name.
      {{"-s", name58}, 1, "Missing name for -s parameter.\n", "**", "SYS:", "PUBLIC"},
      {{"-v", std::string(256, 'V')},
       1,
       "Missing name for -v parameter.\n",
       "**",
       "SYS:",
       "PUBLIC"},
      // Volume, the colon the run adds, and path: 252 characters, so the
      // walk's search path (with "\\*.*") would pass the client's 255.
      {{"-v", std::string(100, 'V'), "-p", std::string(151, 'P')},
       1,
       "Missing name for -p parameter.\n",
       "**",
       std::string(100, 'V'),
       std::string(151, 'P')},
      {{"-v", std::string(99, 'V'), "-p", std::string(151, 'P')},
       0,
       "",
       "**",
       std::string(99, 'V'),
       std::string(151, 'P')},
      // The root is entered by "SYS:\\*.*": nothing to add.
      {{"-v", std::string(250, 'V'), "-p", "\\"},
       0,
       "",
       "**",
       std::string(250, 'V'),
       "\\"},
      {{"-x", "q"}, 1, "Unknown option [F/D] for -X parameter.\n", "**", "SYS:", "PUBLIC"},
      {{"-xFD"}, 1, "Unknown option [F/D] for -X parameter.\n", "**", "SYS:", "PUBLIC"},
      {{"-n", " "}, 1, "Missing name for -n parameter.\n", "**", "SYS:", "PUBLIC"},
      {{"-n", std::string(257, 'n')},
       1,
       "Missing name for -n parameter.\n",
       "**",
       "SYS:",
       "PUBLIC"},
      // The letters that only lead to the usage text, silently.
      {{"-h"}, 1, "", "**", "SYS:", "PUBLIC"},
      {{"-H", "-?"}, 2, "", "**", "SYS:", "PUBLIC"},
      {{"-P", "x", "-N", "y", "-T", "z", "-U", "w"}, 4, "", "**", "SYS:", "PUBLIC"},
      {{"-z"}, 1, "", "**", "SYS:", "PUBLIC"},
      {{"-q", "-s", "fs1"}, 1, "", "FS1", "SYS:", "PUBLIC"},
      // A missing argument ends the scan like the end of the options.
      {{"-s"}, 0, "", "**", "SYS:", "PUBLIC"},
  };
  for (const option_case& c : cases) {
    scanned s;
    scan(s, c.arguments);
    std::string shown;
    // Cuts each argument to 12 characters, so the label of a failed case stays short even for
    // names of 256.
    for (const std::string& a : c.arguments) shown += a.substr(0, 12) + " ";
    EXPECT_EQ(s.result.errors, c.errors) << shown;
    EXPECT_FALSE(s.result.exit_now) << shown;
    EXPECT_EQ(s.output, c.output) << shown;
    EXPECT_EQ(s.run.options.server_name, c.server) << shown;
    EXPECT_EQ(s.run.data_sets[0].volume, c.volume) << shown;
    EXPECT_EQ(s.run.data_sets[0].path, c.path) << shown;
  }
}

TEST(CommandLine, FlagsInEitherCaseAndGrouped) {
  scanned s;
  scan(s, {"-abdfilort", "-xf", "-Xd", "-n", " CN=Admin.O=Acme"});
  const run_options& o = s.run.options;
  EXPECT_EQ(s.result.errors, 0);
  EXPECT_TRUE(o.append_report && o.bindery_mode && o.debug_flag && o.batch_on && o.save_irm &&
              o.long_names && o.save_ownership && o.report_on && o.no_trustee_scan);
  EXPECT_FALSE(o.scan_files);
  EXPECT_FALSE(o.scan_dirs);
  EXPECT_TRUE(o.search_mode);
  EXPECT_EQ(o.SearchName, " CN=Admin.O=Acme");  // -n keeps its text as given

  scanned upper;
  // T stays out of this group: as a capital it takes an argument and counts as an error.
  scan(upper, {"-ABDFILOR", "-XF"});
  const run_options& u = upper.run.options;
  EXPECT_TRUE(u.append_report && u.bindery_mode && u.debug_flag && u.batch_on && u.save_irm &&
              u.long_names && u.save_ownership && u.report_on);
  EXPECT_FALSE(u.no_trustee_scan);  // -T is not -t
  EXPECT_FALSE(u.scan_files);
  EXPECT_TRUE(u.scan_dirs);
}

// The environment belongs to the whole process, so a code set here is removed after each test and
// cannot reach the next.
class ZapCode : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("QVSAVE_ZAP_CODE"); }
};

constexpr const char* zap_warning = "*** WARNING ***   Activating CLEAR ALL TRUSTEE option!\n";
constexpr const char* zap_prompt = "Enter ZAP mode password: ";

TEST_F(ZapCode, TheRightCodeSwitchesZapAndTheReportOn) {
  setenv("QVSAVE_ZAP_CODE", "4711", 1);
  scanned s;
  scan(s, {"-Z", "-s", "fs1"}, "4711\r");
  EXPECT_FALSE(s.result.exit_now);
  EXPECT_TRUE(s.run.options.zap_mode);
  EXPECT_TRUE(s.run.options.report_on);
  // The code is echoed as blanks and shown nowhere.
  EXPECT_EQ(s.output, std::string(zap_warning) + zap_prompt + "    " + "Password accepted!\n");
}

TEST_F(ZapCode, EveryOtherCodeIsRefused) {
  struct refusal_case {
    const char* setting;  // null: unset
    const char* typed;
  };
  // With no usable setting the code stays empty and would equal an empty typed one, so have_code
  // is what refuses a bare Enter. Settings of three or five digits are refused even when typed
  // exactly.
  const refusal_case cases[] = {
      {"4711", "4712\r"},  {"4711", "47111\r"},  {"4711", "\x1b"},
      {nullptr, "4711\r"}, {nullptr, "\r"},      {"471", "471\r"},
      {"47a1", "47A1\r"},  {"47111", "47111\r"}, {"", "\r"},
  };
  for (const refusal_case& c : cases) {
    if (c.setting)
      setenv("QVSAVE_ZAP_CODE", c.setting, 1);
    else
      unsetenv("QVSAVE_ZAP_CODE");
    scanned s;
    // The refused -Z ends the scan at once, so the -r behind it is not taken.
    scan(s, {"-s", "fs1", "-Z", "-r"}, c.typed);
    EXPECT_TRUE(s.result.exit_now) << c.typed;
    EXPECT_EQ(s.result.exit_code, 1);
    EXPECT_FALSE(s.run.options.zap_mode);
    const std::string tail = "\n\nInvalid password! Operation aborted.\n";
    // The subtraction below would wrap for an output shorter than the tail, and substr throws when
    // its start lies past the end.
    ASSERT_GE(s.output.size(), tail.size());
    EXPECT_EQ(s.output.substr(s.output.size() - tail.size()), tail) << c.typed;
    EXPECT_EQ(s.output.find("Password accepted!"), std::string::npos);
    // find reports a match at 0 for an empty text, so only a setting with characters is searched
    // for.
    if (c.setting && *c.setting) {
      EXPECT_EQ(s.output.find(c.setting), std::string::npos);
    }
  }
}

// -n sets search_mode, and activate_zap then returns before the warning; the wrong code 9999 in
// the script would end the run if it were asked for. With -Z first the prompt does come.
TEST_F(ZapCode, SearchModeFirstMeansNoPrompt) {
  setenv("QVSAVE_ZAP_CODE", "4711", 1);
  scanned s;
  scan(s, {"-n", "Admin", "-Z"}, "9999\r");
  EXPECT_FALSE(s.result.exit_now);
  EXPECT_FALSE(s.run.options.zap_mode);
  EXPECT_EQ(s.output, "");
}

}  // namespace
