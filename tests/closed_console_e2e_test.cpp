// A console that closes under a run (`QVLOAD | head -1`) never ends it: the
// programs go on to their end with their files and report complete. And a
// decision without a keyboard is never taken on its own: the bindery-mode
// warning gets ESC at the end of scripted input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/restorer.h"
#include "support/sanitizers.h"

namespace {

using namespace restorer_e2e;
using testsupport::crlf;
using testsupport::run_result;
using testsupport::visible;

const std::string base_network = public_on_fs2;

// Runs a program with its standard output into `head -1` (which leaves after
// the first line) and no keyboard; the result's exit code is the program's,
// its output what head passed on.
run_result run_into_head(const std::string& program, const network& net, const workspace& work,
                         const std::vector<std::string>& arguments) {
  run_request request;
  request.program = "/bin/bash";
  request.arguments = {"-c", "\"$0\" \"$@\" < /dev/null | head -1; exit ${PIPESTATUS[0]}",
                       testsupport::program_path(program).string()};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  request.directory = work.path();
  request.environment = net.environment();
  request.environment["QUORVEL_CLOCK"] = fixed_clock;
  return testsupport::run(request);
}

TEST(ClosedConsole, ARestoreGoesOnToItsEndWithTheReportWhole) {
  network net(base_network);
  workspace work;
  // Far more console text than a pipe holds: head is gone long before the
  // pass ends.
  const int records = 3000;
  std::string trustees;
  for (int i = 0; i < records; ++i)
    trustees += "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n";
  work.write("TRUSTEE.DAT", trustees);

  const run_result result = run_into_head("QVLOAD", net, work, {"-s", "FS2", "-r"});

  EXPECT_EQ(result.exit_code, 0) << "signal " << result.signal;
  EXPECT_EQ(result.out, "\n");  // the banner's first line
  const std::string report = work.read("QVLOAD.RPT");
  EXPECT_NE(report.find(crlf(trustee_summary(records, records, 0, 0))), std::string::npos)
      << visible(report.substr(report.size() > 2000 ? report.size() - 2000 : 0));
  const std::string end = crlf(report_end);
  ASSERT_GE(report.size(), end.size());
  EXPECT_EQ(report.substr(report.size() - end.size()), end);
  EXPECT_NE(net.show("FS2").find("-R----F- CN=Admin.OU=IT.O=Acme"), std::string::npos);
}

// A save with -d writes a line per record to the console: head is gone long
// before the walk ends, and the save still puts its three files in place,
// each with its totals and ending as a complete run ends it.
TEST(ClosedConsole, ASaveGoesOnToItsEndWithItsFilesWhole) {
  network net(base_network + "generate FS2 SYS --dirs 20 --files 100\n");
  workspace work;

  const run_result result = run_into_head(
      "QVSAVE", net, work, {"-s", "FS2", "-v", "SYS", "-p", "\\", "-o", "-i", "-r", "-d"});

  EXPECT_EQ(result.exit_code, 0) << "signal " << result.signal;
  struct file_case {
    const char* name;
    std::string totals;
    std::string end;
  };
  const file_case files[] = {
      {"TRUSTEE.DAT", "\n# Total of 2000 files scanned.\n", " assignments found.\n\n"},
      {"OWNER.IRM", "# Total of 2000 files scanned.\n",
       "\n#                            *** End of Report ***\n"},
      {"QVSAVE.RPT", " Total of 2000 files scanned.\n", report_end},
  };
  for (const file_case& file : files) {
    SCOPED_TRACE(file.name);
    ASSERT_TRUE(work.exists(file.name));
    const std::string text = work.read(file.name);
    EXPECT_NE(text.find(crlf(file.totals)), std::string::npos);
    const std::string end = crlf(file.end);
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(visible(text.substr(text.size() - end.size())), visible(end));
  }
}

TEST(ClosedConsole, NwsimSaysItsListingIsCutInsteadOfDyingSilently) {
  // Far more lines than the pipe holds; a tenth of them under the
  // sanitizers, where nwsim runs ten times slower, still several times the
  // pipe's 64 KiB.
  const std::string files = testsupport::sanitized_build ? "200" : "2000";
  network net(base_network + "generate FS2 SYS --dirs 50 --files " + files + "\n");
  workspace work;
  run_request request;
  request.program = "/bin/bash";
  request.arguments = {"-c",
                       "\"$0\" \"$@\" | head -1 > /dev/null; exit ${PIPESTATUS[0]}",
                       testsupport::program_path("nwsim").string(),
                       "--network",
                       net.file().string(),
                       "export",
                       "FS2"};
  const run_result result = testsupport::run(request);
  EXPECT_EQ(result.exit_code, 1) << "signal " << result.signal;
  EXPECT_EQ(result.err, "nwsim: cannot write the output\n");
}

// No keyboard at all (standard input at its end): the warning that a bindery
// save is about to be applied in NDS mode gets ESC, so nothing is applied.
TEST(ClosedConsole, TheBinderyWarningGetsEscWithoutAKeyboard) {
  network net(base_network);
  workspace work;
  work.write("TRUSTEE.DAT",
             "[S]Bindery_Mode\n***[Data]\n[D]SYS:PUBLIC\n[U]ADMIN\n***[ R    F ]\n"
             "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n");
  work.write("OWNER.IRM",
             "[S]Bindery_Mode\n[I]IRM\n***[Data]\n[D]SYS:PUBLIC\n[U]ADMIN\n***[ R    F ]\n");
  const std::string before = net.nwsim({"export", "FS2"}).out;

  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"-t", "-i"}}) {
    std::vector<std::string> arguments = {"-s", "FS2", "-r"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    SCOPED_TRACE(options.empty() ? "trustee pass" : "IRM pass");
    // The one key goes to the poll that starts the pass.
    const run_result result = qvload(net, work, arguments, "x");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("but -B flag not used!!\n\nPress a key to continue or ESC to "
                              "abort... " +
                              abort_notice),
              std::string::npos)
        << visible(result.out);
    EXPECT_EQ(net.nwsim({"export", "FS2"}).out, before);
  }
}

}  // namespace
