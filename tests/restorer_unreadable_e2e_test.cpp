// QVLOAD on data files it cannot read whole: a data file that is not a
// regular file (a directory, a FIFO, a device) or whose first read fails is
// one that cannot be opened, and opening one never waits; a read error part
// way through ends the run as a fatal error, never as a complete pass, and
// the report says why; and a line of any length is read in bounded memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/restorer.h"
#include "support/read_fault.h"
#include "support/sanitizers.h"

namespace {

using namespace restorer_e2e;
using testsupport::crlf;
using testsupport::visible;

std::string files_on(const std::string& server) {
  return "volume add " + server + " SYS --long\n" + "mkdir " + server + " SYS:PUBLIC\n" +
         "mkdir " + server + " SYS:APPS\n";
}

const std::string base_network = expect_tree + files_on("FS2") + files_on("EXPECT");

const std::string admin = "CN=Admin.OU=IT.O=Acme";
const std::string jane = "CN=Jane.OU=IT.O=Acme";

std::string trustee_record(const std::string& item, const std::string& name,
                           const std::string& rights) {
  return "***[Data]\n" + item + "\n[?]" + name + "\n***" + rights + "\n\n";
}

std::string owner_record(const std::string& item, const std::string& name,
                         const std::string& irm) {
  return "***[Data]\n" + item + "\n[?]" + name + "\n***" + irm + "\n\n";
}

const std::string owner_header = "[S]NDS_Mode\n[O]Ownership\n[I]IRM\n";

// Comment lines of more than one block of the reader (64 KiB), so that a
// record after them needs the file's second read.
const std::string padding = [] {
  std::string text;
  while (text.size() < 100000) text += "# " + std::string(70, '-') + "\n";
  return text;
}();

using testsupport::failing_read;

// What stands in a data file's place when it is not a file of text.
const std::string a_directory = "";
const std::string a_fifo = "<fifo>";         // with no writer: an open that waits blocks
const std::string the_zero_device = "<zero>";  // a link to /dev/zero: one endless line

void place_data_file(const workspace& work, const std::string& name, const std::string& text) {
  const fs::path path = work.path() / name;
  if (text == a_directory)
    fs::create_directory(path);
  else if (text == a_fifo)
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
  else if (text == the_zero_device)
    fs::create_symlink("/dev/zero", path);
  else
    work.write(name, text);
}

struct unreadable_case {
  const char* name;
  std::vector<std::string> options;  // beyond -s FS2 -r
  std::string trustee_file;          // or a_directory, a_fifo, the_zero_device
  std::string owner_file;
  std::map<std::string, std::string> environment;
  std::string expected;  // nwsim commands on EXPECT: what FS2 must hold after the run
  std::string pass;      // what the console shows between the data-set line and the end
  std::string report;    // what the report holds between the data-set line and the end
};

void PrintTo(const unreadable_case& c, std::ostream* out) {
  *out << c.name;
}

std::vector<unreadable_case> cases() {
  const std::string reason = std::strerror(EIO);
  const std::string trustees = trustee_record("[D]SYS:PUBLIC", admin, "[ R    F ]") + padding +
                               trustee_record("[D]SYS:APPS", jane, "[ R    F ]");
  const std::string owners = owner_header + owner_record("[D]SYS:PUBLIC", admin, "[ R    F ]") +
                             padding + owner_record("[D]SYS:APPS", jane, "[ R    F ]");
  const std::string title = owner_irm_pass_title(true, true);
  const std::string owner_made =
      " " + admin + " is assigned ownership to:\n     --> [D][SYS:PUBLIC]\n"
      " IRM of [ R    F ] assigned.\n\n";
  return {
      {"a_trustee_file_that_is_a_directory", {}, "", "", {}, "",
       "Error opening [TRUSTEE.DAT] for input.\n", ""},
      {"an_owner_file_that_is_a_directory", {"-t", "-o", "-i"}, "x", "", {}, "",
       "Error opening [OWNER.IRM] for input.\n", ""},
      {"a_trustee_file_that_is_a_fifo", {}, a_fifo, "", {}, "",
       "Error opening [TRUSTEE.DAT] for input.\n", ""},
      {"an_owner_file_that_is_a_device", {"-t", "-o", "-i"}, "x", the_zero_device, {}, "",
       "Error opening [OWNER.IRM] for input.\n", ""},
      {"a_trustee_file_whose_first_read_fails",
       {},
       trustees,
       "",
       failing_read("TRUSTEE.DAT", 1),
       "",
       "Error opening [TRUSTEE.DAT] for input.\n",
       ""},
      // The records read before the failure are restored; the pass does not
      // end as if the file had ended there, and the report says why it
      // ended.
      {"a_trustee_file_that_fails_part_way",
       {},
       trustees,
       "",
       failing_read("TRUSTEE.DAT", 2),
       "grant EXPECT SYS:PUBLIC " + admin + " RF\n",
       trustee_pass_title + " " + admin + " is assigned [ R    F ]\n     --> [D][SYS:PUBLIC]\n" +
           "Error reading [TRUSTEE.DAT]: " + reason + ".\n",
       trustee_pass_title + " " + admin + " is assigned [ R    F ]\n     --> [D][SYS:PUBLIC]\n" +
           "Error reading [TRUSTEE.DAT]: " + reason + ".\n"},
      {"an_owner_file_that_fails_part_way",
       {"-t", "-o", "-i"},
       "x",
       owners,
       failing_read("OWNER.IRM", 2),
       "owner EXPECT SYS:PUBLIC " + admin + "\nirm EXPECT SYS:PUBLIC RF\n",
       title + owner_made + "Error reading [OWNER.IRM]: " + reason + ".\n",
       title + owner_made + "Error reading [OWNER.IRM]: " + reason + ".\n"},
  };
}

class RestorerUnreadable : public ::testing::TestWithParam<unreadable_case> {};

// Each ends the run with code 1 and the abort notice, on the console and in
// the report, which has no summary; none waits or runs on for good.
TEST_P(RestorerUnreadable, EndsTheRunAsAFatalError) {
  const unreadable_case& c = GetParam();
  network net(base_network + c.expected);
  workspace work;
  place_data_file(work, "TRUSTEE.DAT", c.trustee_file);
  place_data_file(work, "OWNER.IRM", c.owner_file);
  std::vector<std::string> arguments = {"-s", "FS2", "-r"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());

  const run_result result = qvload(net, work, arguments, "", c.environment);

  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(visible(result.out), visible(banner + data_set_line + c.pass + abort_notice));
  EXPECT_EQ(visible(work.read("QVLOAD.RPT")),
            visible(crlf(report_header("FS2", "", false) + data_set_line + c.report +
                         report_abort_notice)));
  EXPECT_EQ(net.differences("FS2", "EXPECT"), "");
}

INSTANTIATE_TEST_SUITE_P(Files, RestorerUnreadable, ::testing::ValuesIn(cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Runs QVLOAD in folder on the network with standard input on /dev/null
// and returns its peak resident memory in KiB (-1 if it did not exit with
// 0).
long peak_memory_kib(const network& net, const fs::path& folder,
                     const std::vector<std::string>& arguments) {
  testsupport::run_request request;
  request.program = "QVLOAD";
  request.arguments = arguments;
  request.directory = folder;
  request.environment = net.environment();
  const testsupport::measured_result result = testsupport::run_measured(request);
  return result.exit_code == 0 ? result.peak_memory_kib : -1;
}

// One line of 100 MiB cost twice that when lines were held whole; the
// reader holds 64 KiB of a line, so the run stays near its usual size
// (about 20 MB) and far below the line's.
TEST(RestorerUnreadable, LinesOfAnyLengthAreReadInBoundedMemory) {
  network net(base_network + "grant EXPECT SYS:APPS " + jane + " RF\n");
  workspace work;
  {
    // Written in pieces and let go before the run: a child's peak memory
    // counts what it shared with this process before it started QVLOAD.
    std::ofstream file(work.path() / "TRUSTEE.DAT", std::ios::binary);
    const std::string huge(100u << 20, '#');
    file << "# " << huge << "\r\n***[Data]\r\n[D]SYS:PUBLIC\\" << huge << "\r\n[?]" << admin
         << "\r\n***[SRWCEMFA]\r\n\r\n"
         << crlf(trustee_record("[D]SYS:APPS", jane, "[ R    F ]"));
  }

  const long peak = peak_memory_kib(net, work.path(), {"-s", "FS2", "-r"});

  EXPECT_GT(peak, 0);
  if (!testsupport::sanitized_build) {
    EXPECT_LT(peak, 48 * 1024);
  }
  const std::string report = work.read("QVLOAD.RPT");
  EXPECT_NE(report.find(crlf(" *** Record refused: line 3 longer than 65536 characters.\n"
                             " " +
                             jane + " is assigned [ R    F ]\n     --> [D][SYS:APPS]\n")),
            std::string::npos)
      << visible(report.substr(0, 2000));
  EXPECT_EQ(net.differences("FS2", "EXPECT"), "");
}

}  // namespace
