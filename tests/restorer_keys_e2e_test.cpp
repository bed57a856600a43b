// QVLOAD's key waits with scripted keys: the one-tick poll that starts each
// pass, the "[S]Bindery_Mode" prompt of each data file, and the last
// "<Press a key to continue>". Any key goes on; ESC ends the run with code 1,
// with the abort notice while a pass is in progress and without it after.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/restorer.h"

namespace {

using namespace restorer_e2e;
using testsupport::crlf;
using testsupport::visible;

const std::string base_network =
    acme_admin_tree +
    "server add FS1\n"
    "server add FS2\n"
    "server add EXPECT\n"
    "attach FS1\n"
    "attach FS2\n"
    "volume add FS2 SYS\n"
    "mkdir FS2 SYS:PUBLIC\n"
    "volume add EXPECT SYS\n"
    "mkdir EXPECT SYS:PUBLIC\n";

const std::string esc = "\x1b";

const std::string trustee_file =
    "[S]Bindery_Mode\n"
    "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n\n";

const std::string owner_file =
    "[S]Bindery_Mode\n[O]Ownership\n"
    "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.OU=IT.O=Acme\n\n";

std::string warning(const std::string& file) {
  return "\nWARNING: Bindery_Mode keyword found in data file (" + file +
         ")\nbut -B flag not used!!\n";
}
const std::string prompt = "\nPress a key to continue or ESC to abort... ";

const std::string assigned =
    " CN=Admin.OU=IT.O=Acme is assigned [ R    F ]\n     --> [D][SYS:PUBLIC]\n";
const std::string owner_assigned =
    " CN=Admin.OU=IT.O=Acme is assigned ownership to:\n     --> [D][SYS:PUBLIC]\n\n";

struct key_case {
  const char* name;
  std::vector<std::string> options;  // beyond -s FS2 -r
  std::string keys;
  std::string console;  // after the banner and the data-set line
  std::string report;   // after the report header and the data-set line
  int exit_code;
  std::string expected;  // nwsim commands on EXPECT: what FS2 holds after the run
};

// Failing cases name themselves, not their bytes.
void PrintTo(const key_case& c, std::ostream* out) {
  *out << c.name;
}

std::vector<key_case> cases() {
  const std::string trustee_summary_1 = summary_title + trustee_summary(1, 1, 0, 0);
  return {
      {"esc_at_the_poll_of_the_trustee_pass", {}, esc, abort_notice, report_abort_notice, 1, ""},
      {"a_key_at_the_bindery_mode_prompt_goes_on",
       {},
       "xy",
       trustee_pass_title + warning("TRUSTEE.DAT") + prompt + assigned + processing_complete +
           trustee_summary_1 + no_owner_irm_summary + "\nReport file [QVLOAD.RPT] generated.\n",
       trustee_pass_title + warning("TRUSTEE.DAT") + assigned + trustee_summary_1 +
           no_owner_irm_summary + report_end,
       0,
       "grant EXPECT SYS:PUBLIC CN=Admin.OU=IT.O=Acme RF\n"},
      {"esc_at_the_bindery_mode_prompt_of_the_trustee_file",
       {},
       "x" + esc,
       trustee_pass_title + warning("TRUSTEE.DAT") + prompt + abort_notice,
       trustee_pass_title + warning("TRUSTEE.DAT") + report_abort_notice,
       1,
       ""},
      {"esc_at_the_poll_of_the_owner_pass",
       {"-t", "-o"},
       esc,
       abort_notice,
       report_abort_notice,
       1,
       ""},
      {"esc_at_the_bindery_mode_prompt_of_the_owner_file",
       {"-t", "-o"},
       "x" + esc,
       owner_irm_pass_title(true, false) + warning("OWNER.IRM") + prompt + abort_notice,
       owner_irm_pass_title(true, false) + warning("OWNER.IRM") + report_abort_notice,
       1,
       ""},
      {"esc_at_the_owner_poll_after_the_trustee_pass",
       {"-o"},
       "xy" + esc,
       trustee_pass_title + warning("TRUSTEE.DAT") + prompt + assigned + abort_notice,
       trustee_pass_title + warning("TRUSTEE.DAT") + assigned + report_abort_notice,
       1,
       "grant EXPECT SYS:PUBLIC CN=Admin.OU=IT.O=Acme RF\n"},
      {"keys_at_every_wait_of_both_passes",
       {"-o"},
       "wxyz",
       trustee_pass_title + warning("TRUSTEE.DAT") + prompt + assigned +
           owner_irm_pass_title(true, false) + warning("OWNER.IRM") + prompt + owner_assigned +
           processing_complete + trustee_summary_1 + owner_irm_summary({1, 0, 1}, {}, true, false) +
           "\nReport file [QVLOAD.RPT] generated.\n",
       trustee_pass_title + warning("TRUSTEE.DAT") + assigned + owner_irm_pass_title(true, false) +
           warning("OWNER.IRM") + owner_assigned + trustee_summary_1 +
           owner_irm_summary({1, 0, 1}, {}, true, false) + report_end,
       0,
       "grant EXPECT SYS:PUBLIC CN=Admin.OU=IT.O=Acme RF\n"
       "owner EXPECT SYS:PUBLIC CN=Admin.OU=IT.O=Acme\n"},
      // After the passes ESC ends the run without the notice and the summary.
      {"esc_at_the_last_key_wait", {"-t"}, esc, processing_complete, "", 1, ""},
  };
}

class RestorerKeys : public ::testing::TestWithParam<key_case> {};

TEST_P(RestorerKeys, AnyKeyGoesOnAndEscEndsTheRun) {
  const key_case& c = GetParam();
  network net(base_network + c.expected);
  workspace work;
  work.write("TRUSTEE.DAT", trustee_file);
  work.write("OWNER.IRM", owner_file);
  std::vector<std::string> arguments = {"-s", "FS2", "-r"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());

  const run_result result = qvload(net, work, arguments, c.keys);

  EXPECT_EQ(result.exit_code, c.exit_code);
  EXPECT_EQ(visible(result.out), visible(banner + data_set_line + c.console));
  EXPECT_EQ(visible(work.read("QVLOAD.RPT")),
            visible(crlf(report_header("FS2", "", false) + data_set_line + c.report)));
  EXPECT_EQ(net.differences("FS2", "EXPECT"), "");
}

INSTANTIATE_TEST_SUITE_P(Waits, RestorerKeys, ::testing::ValuesIn(cases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RestorerKeys, MigrationModeTakesTheBinderyKeywordWithoutAPrompt) {
  network net(base_network + "grant EXPECT SYS:PUBLIC CN=Admin.OU=IT.O=Acme RF\n");
  workspace work;
  work.write("TRUSTEE.DAT",
             "[S]Bindery_Mode\n***[Data]\n[D]SYS:PUBLIC\n[U]ADMIN\n***[ R    F ]\n\n");
  // The first key is taken by the poll; no key is left for a prompt, and the
  // last wait gets the end of input.
  const run_result result = qvload(net, work, {"-s", "FS2", "-r", "-b"}, "x");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(
      visible(result.out),
      visible(banner + data_set_line +
              "(Migration/Bindery mode - Workstation name context = <OU=IT.O=Acme>)\n\n" +
              trustee_pass_title + " ADMIN is assigned [ R    F ]\n     --> [D][SYS:PUBLIC]\n" +
              processing_complete + summary_title + trustee_summary(1, 1, 0, 0) +
              no_owner_irm_summary + "\nReport file [QVLOAD.RPT] generated.\n"));
  EXPECT_EQ(net.differences("FS2", "EXPECT"), "");
}

}  // namespace

namespace {

// ESC at a bindery keyword between two records: the client is asked for the
// change of the record before it and for nothing after, in both passes,
// whether the run ends there or goes on to the other file.
TEST(RestorerKeys, EscBetweenTwoRecordsAsksTheServerForNothingMore) {
  const std::string trustees =
      "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n\n"
      "[S]Bindery_Mode\n"
      "***[Data]\n[D]SYS:APPS\n[?]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n\n";
  const std::string owners =
      "[O]Ownership\n"
      "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.OU=IT.O=Acme\n\n"
      "[S]Bindery_Mode\n"
      "***[Data]\n[D]SYS:APPS\n[?]CN=Admin.OU=IT.O=Acme\n\n";
  struct {
    const char* name;
    std::vector<std::string> options;  // beyond -s FS2
    std::string keys;
    std::string changes;   // the change log: the target made primary, then the records
    std::string expected;  // nwsim commands on EXPECT: what FS2 holds after the run
  } cases[] = {
      {"trustee_file", {"-o"}, "x" + esc, "set-primary\nNWAddTrustee\n",
       "grant EXPECT SYS:PUBLIC CN=Admin.OU=IT.O=Acme RF\n"},
      {"owner_file", {"-t", "-o"}, "x" + esc, "set-primary\nNWSetDirEntryInfo\n",
       "owner EXPECT SYS:PUBLIC CN=Admin.OU=IT.O=Acme\n"},
      {"owner_file_after_both_trustees", {"-o"}, "xyz" + esc,
       "set-primary\nNWAddTrustee\nNWAddTrustee\nNWSetDirEntryInfo\n",
       "grant EXPECT SYS:PUBLIC CN=Admin.OU=IT.O=Acme RF\n"
       "grant EXPECT SYS:APPS CN=Admin.OU=IT.O=Acme RF\n"
       "owner EXPECT SYS:PUBLIC CN=Admin.OU=IT.O=Acme\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    network net(base_network + "mkdir FS2 SYS:APPS\nmkdir EXPECT SYS:APPS\n" + c.expected);
    workspace work;
    work.write("TRUSTEE.DAT", trustees);
    work.write("OWNER.IRM", owners);
    const std::string log = (work.path() / "changes.log").string();
    std::vector<std::string> arguments = {"-s", "FS2"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());

    const run_result result = qvload(net, work, arguments, c.keys, {{"NWSIM_CHANGE_LOG", log}});

    EXPECT_EQ(result.exit_code, 1);
    const std::string out = visible(result.out);
    EXPECT_EQ(out.substr(out.size() - visible(abort_notice).size()), visible(abort_notice));
    EXPECT_EQ(out.find("Process aborted"), out.rfind("Process aborted"));
    EXPECT_EQ(out.find("Processing complete."), std::string::npos);
    EXPECT_EQ(work.read("changes.log"), c.changes);
    EXPECT_EQ(net.differences("FS2", "EXPECT"), "");
  }
}

}  // namespace
