// QVSAVE's files as a whole: a save replaces the previous one whole or not
// at all. A write that fails (a full disk, a file-size limit) ends the run
// with one line and exit code 1 and leaves the previous files byte for byte;
// batchjob.bat alone is dropped and the run goes on. ZAP mode removes an
// assignment only after its record is on disk and keeps its files after a
// failure. A killed run leaves the previous files too, and the next run
// names what it left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/collector.h"

namespace {

using namespace collector_test;

const std::string one_volume = "init\nserver add FS1\nattach FS1\nvolume add FS1 SYS --long\n";

// What the folder held before the run: one file of each kind.
const std::map<std::string, std::string> previous_save = {
    {"TRUSTEE.DAT", "yesterday's trustees\r\n"},
    {"OWNER.IRM", "yesterday's owners\r\n"},
    {"QVSAVE.RPT", "yesterday's report\r\n"},
    {"batchjob.bat", "yesterday's batch\r\n"},
};

void put_previous_save(collector_fixture& net) {
  for (const auto& [name, bytes] : previous_save) testsupport::write_file(net.work_file(name), bytes);
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// A generated volume of 1,000 entries, about half of them with trustees:
// each of the four files passes 48 KiB.
void generate(collector_fixture& net, const std::string& dirs, const std::string& files,
              const std::string& share) {
  net.build(one_volume);
  const testsupport::run_result g = net.nwsim({"generate", "FS1", "SYS", "--dirs", dirs, "--files",
                                               files, "--trustees", share, "--seed", "1"});
  ASSERT_EQ(g.exit_code, 0) << g.out << g.err;
}

// 150 files whose long names are 200 '%' each: their batch lines double
// every '%', so batchjob.bat passes 48 KiB while TRUSTEE.DAT stays below.
std::string percent_names_script() {
  std::string s = one_volume + "object add O=A\nmkdir FS1 SYS:P\n";
  for (int i = 100; i < 250; ++i) {
    const std::string path = "SYS:P\\" + std::string(200, '%') + std::to_string(i);
    s += "mkfile FS1 \"" + path + "\"\ngrant FS1 \"" + path + "\" O=A R\n";
  }
  return s;
}

TEST(CollectorOutputFiles, AFailedWriteEndsTheRunAndLeavesThePreviousSave) {
  constexpr std::size_t limit = 48 * 1024;
  struct full_case {
    std::string file;
    std::vector<std::string> arguments;
    std::string dirs, files, share;  // the generated volume
  };
  const full_case cases[] = {
      {"TRUSTEE.DAT", {"-s", "fs1", "-p", "\\"}, "50", "19", "0.5"},
      {"OWNER.IRM", {"-s", "fs1", "-p", "\\", "-t", "-o", "-i"}, "50", "19", "0.5"},
      // Directories without trustees: the report grows, TRUSTEE.DAT does not.
      {"QVSAVE.RPT", {"-s", "fs1", "-p", "\\", "-r"}, "2000", "0", "0"},
  };
  for (const full_case& c : cases) {
    SCOPED_TRACE(c.file);
    collector_fixture net;
    generate(net, c.dirs, c.files, c.share);
    put_previous_save(net);
    const testsupport::run_result r = net.qvsave_with_file_limit(limit, c.arguments);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(count_of(r.out, "Error writing [" + c.file + "]: File too large.\n"), 1u) << r.out;
    EXPECT_EQ(count_of(r.out, "Error writing"), 1u) << r.out;
    // Nobody aborted, and nothing was generated.
    EXPECT_EQ(r.out.find("aborted"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("generated"), std::string::npos) << r.out;
    // The previous save byte for byte, and no temporary file left.
    for (const auto& [name, bytes] : previous_save) EXPECT_EQ(net.file(name), bytes) << name;
    EXPECT_EQ(net.work_files(),
              (std::vector<std::string>{"OWNER.IRM", "QVSAVE.RPT", "TRUSTEE.DAT", "batchjob.bat"}));
  }
}

TEST(CollectorOutputFiles, AFailedWriteOfTheBatchFileDropsItAndTheRunGoesOn) {
  collector_fixture net;
  net.build(percent_names_script());
  put_previous_save(net);
  const testsupport::run_result r =
      net.qvsave_with_file_limit(48 * 1024, {"-s", "fs1", "-p", "P", "-l", "-f"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // On a line of its own, not behind the progress line.
  EXPECT_EQ(count_of(r.out, "\nError writing [batchjob.bat]: File too large.\n"), 1u) << r.out;
  EXPECT_NE(r.out.find(" [TRUSTEE.DAT] file generated for trustees data.\n"), std::string::npos);
  // TRUSTEE.DAT is whole; the batch file was not moved into place.
  const std::string trustees = net.file("TRUSTEE.DAT");
  EXPECT_EQ(count_of(trustees, "\r\n***[Data]\r\n"), 150u);
  EXPECT_NE(trustees.find("#     -- Total of 150 assignments found.\r\n\r\n"), std::string::npos);
  EXPECT_EQ(net.file("batchjob.bat"), previous_save.at("batchjob.bat"));
  EXPECT_EQ(net.work_files(),
            (std::vector<std::string>{"OWNER.IRM", "QVSAVE.RPT", "TRUSTEE.DAT", "batchjob.bat"}));
}

TEST(CollectorOutputFiles, AnAbortedRunWhoseWriteFailsAtTheEndSaysSoOnALineOfItsOwn) {
  // SYS:P and 1,300 directories below it, without trustees: each one adds
  // its "Current path" line to the report.
  std::string script = one_volume + "mkdir FS1 SYS:P\n";
  char name[16];
  for (int i = 1; i <= 1300; ++i) {
    std::snprintf(name, sizeof name, "D%04d", i);
    script += std::string("mkdir FS1 SYS:P\\") + name + "\n";
  }
  collector_fixture net;
  net.build(script);
  put_previous_save(net);

  // ESC after n items, n the first count whose report passes the limit:
  // every block written during the walk still fits, and only the abort
  // trailer's write, when the file is closed, fails.
  constexpr std::size_t limit = 48 * 1024;
  header_options h;
  h.start_path = "SYS:P";
  std::string report = report_header(h) + "\n --> Current path is <SYS:P>\n";
  int items = 1;
  while (testsupport::crlf(report).size() <= limit) {
    std::snprintf(name, sizeof name, "D%04d", items);
    report += std::string("\n --> Current path is <SYS:P\\") + name + ">\n";
    ++items;
  }
  ASSERT_LT(items, 1300);
  const testsupport::run_result r =
      net.qvsave_with_file_limit(limit, {"-s", "fs1", "-p", "P", "-r"},
                                 std::string(static_cast<std::size_t>(items), 'x') + "\x1b");
  EXPECT_EQ(r.exit_code, 1) << r.out;
  // The last progress line shows the items handled whole, then the failure
  // stands on a line of its own, in place of the abort notice.
  char progress[64];
  std::snprintf(progress, sizeof progress, "\rDirectories scanned: %5d     Files scanned:     0 ",
                items);
  EXPECT_NE(r.out.find(std::string(progress) + "\nError writing [QVSAVE.RPT]: File too large.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(count_of(r.out, "Error writing"), 1u) << r.out;
  EXPECT_EQ(r.out.find("aborted"), std::string::npos) << r.out;
  for (const auto& [file, bytes] : previous_save) EXPECT_EQ(net.file(file), bytes) << file;
  EXPECT_EQ(net.work_files(),
            (std::vector<std::string>{"OWNER.IRM", "QVSAVE.RPT", "TRUSTEE.DAT", "batchjob.bat"}));
}

TEST(CollectorOutputFiles, ASaveKeepsThePermissionsOfTheFilesItReplaces) {
  // An administrator keeps the list of every assignment to a few readers.
  using std::filesystem::perms;
  const std::map<std::string, perms> kept = {
      {"TRUSTEE.DAT", perms::owner_read | perms::owner_write},
      {"OWNER.IRM", perms::owner_read | perms::owner_write | perms::group_read},
      {"QVSAVE.RPT", perms::owner_read | perms::owner_write | perms::others_read},
      {"batchjob.bat", perms::owner_all | perms::group_read | perms::group_exec},
  };
  collector_fixture net;
  net.build(one_volume + "object add O=A\nmkdir FS1 SYS:PUBLIC\ngrant FS1 SYS:PUBLIC O=A R\n");
  put_previous_save(net);
  for (const auto& [name, bits] : kept) std::filesystem::permissions(net.work_file(name), bits);
  const testsupport::run_result r = net.qvsave({"-s", "fs1", "-o", "-r", "-f"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  for (const auto& [name, bits] : kept) {
    EXPECT_NE(net.file(name), previous_save.at(name)) << name;  // replaced
    EXPECT_EQ(std::filesystem::status(net.work_file(name)).permissions(), bits) << name;
  }
}

TEST(CollectorOutputFiles, AReportThatCannotBeOpenedLeavesThePreviousTrusteeFile) {
  collector_fixture net;
  net.build(one_volume + "object add O=A\nmkdir FS1 SYS:PUBLIC\ngrant FS1 SYS:PUBLIC O=A R\n");
  testsupport::write_file(net.work_file("TRUSTEE.DAT"), previous_save.at("TRUSTEE.DAT"));
  std::filesystem::create_directory(net.work_file("QVSAVE.RPT"));  // busy, as it were
  const testsupport::run_result r = net.qvsave({"-s", "fs1", "-r"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("Error opening [QVSAVE.RPT] for output. File busy?\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(net.file("TRUSTEE.DAT"), previous_save.at("TRUSTEE.DAT"));
  EXPECT_EQ(net.work_files(), (std::vector<std::string>{"QVSAVE.RPT", "TRUSTEE.DAT"}));
}

TEST(CollectorOutputFiles, AFailureAfterTheSummaryKeepsTheFinishedFiles) {
  // FS2 is the primary connection before the run; switching back to it
  // afterwards fails.
  collector_fixture net;
  net.build(
      "init\nserver add FS1\nserver add FS2\nattach FS2\nattach FS1\nvolume add FS1 SYS\n"
      "object add O=A\nmkdir FS1 SYS:PUBLIC\ngrant FS1 SYS:PUBLIC O=A R\n"
      "fault add FS2 set-primary --code 0x8801\n");
  put_previous_save(net);
  const testsupport::run_result r = net.qvsave({"-s", "fs1", "-o", "-r", "-f"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("Cannot SET (#2) PrimaryConnectionID information.\n"), std::string::npos)
      << r.out;
  EXPECT_NE(net.file("TRUSTEE.DAT").find("[?]O=A\r\n***[ R      ]\r\n"), std::string::npos);
  EXPECT_NE(net.file("TRUSTEE.DAT").find("# Total of 1 directory scanned.\r\n"), std::string::npos);
  EXPECT_NE(net.file("OWNER.IRM").find("*** End of Report ***"), std::string::npos);
  EXPECT_NE(net.file("QVSAVE.RPT").find("E n d   o f   R e p o r t"), std::string::npos);
  EXPECT_EQ(net.file("batchjob.bat"), "lrights SYS:PUBLIC   R             /name=.O=A\r\n");
  EXPECT_EQ(net.work_files(),
            (std::vector<std::string>{"OWNER.IRM", "QVSAVE.RPT", "TRUSTEE.DAT", "batchjob.bat"}));
}

// Runs a shell script in the fixture's working directory with the
// network, QVSAVE (and the ZAP code 2468) and the fixture's folder in its
// environment; launcher names a program that starts the shell (unshare).
testsupport::run_result shell(collector_fixture& net, const std::string& script,
                              const std::vector<std::string>& launcher = {}) {
  testsupport::run_request request;
  request.program = launcher.empty() ? "/bin/sh" : launcher.front();
  if (!launcher.empty()) {
    request.arguments.assign(launcher.begin() + 1, launcher.end());
    request.arguments.push_back("/bin/sh");
  }
  request.arguments.push_back("-c");
  request.arguments.push_back(script);
  request.directory = net.work_directory();
  request.environment = net.environment();
  request.environment["QUORVEL_CLOCK"] = fixed_clock;
  request.environment["QVSAVE"] = testsupport::program_path("QVSAVE").string();
  request.environment["FIXTURE"] = net.folder().string();
  request.environment["QVSAVE_ZAP_CODE"] = "2468";
  return testsupport::run(request);
}

// unshare with a user and a mount namespace of the run's own, where a
// tmpfs can be mounted without privileges.
const std::vector<std::string> own_namespaces = {"/usr/bin/env", "unshare", "-rm"};

TEST(CollectorOutputFiles, AKilledRunLeavesThePreviousSaveAndTheNextRunNamesWhatItLeft) {
  collector_fixture net;
  generate(net, "50", "19", "0.5");
  put_previous_save(net);
  // The run writes its debug log into a pipe nobody reads: it stops there
  // mid-walk, holding its temporary files, and is killed.
  const testsupport::run_result killed =
      shell(net,
            "mkfifo \"$FIXTURE/log\" && exec 3<>\"$FIXTURE/log\"\n"
            "\"$QVSAVE\" -s fs1 -p '\\' -d -o -r >\"$FIXTURE/log\" 2>&1 </dev/null &\n"
            "pid=$!\n"
            "i=0\n"
            "until ls TRUSTEE.DAT.QVSAVE-*.tmp >/dev/null 2>&1 || [ $i -ge 500 ]; do\n"
            "  sleep 0.01; i=$((i + 1))\n"
            "done\n"
            "sleep 0.2\n"
            "kill -9 $pid; wait $pid\n"
            "echo \"status $? process $pid\"\n");
  std::smatch killed_run;
  ASSERT_TRUE(std::regex_match(killed.out, killed_run, std::regex("status 137 process (\\d+)\n")))
      << killed.out << killed.err;
  const std::string pid = killed_run[1];
  for (const auto& [name, bytes] : previous_save) EXPECT_EQ(net.file(name), bytes) << name;

  std::vector<std::string> left;
  for (const std::string& name : net.work_files())
    if (!previous_save.count(name)) left.push_back(name);
  ASSERT_EQ(left.size(), 3u);  // OWNER.IRM, QVSAVE.RPT and TRUSTEE.DAT
  const std::regex temporary(R"((OWNER\.IRM|QVSAVE\.RPT|TRUSTEE\.DAT)\.QVSAVE-)" + pid +
                             R"(-\d{8}-\d{6}\.tmp)");
  std::map<std::string, std::string> left_bytes;
  for (const std::string& name : left) {
    EXPECT_TRUE(std::regex_match(name, temporary)) << name;
    left_bytes[name] = net.file(name);
  }

  // The next run names each and leaves it alone; its own files replace the
  // previous save.
  const testsupport::run_result next = net.qvsave({"-s", "fs1", "-p", "\\", "-o"});
  ASSERT_EQ(next.exit_code, 0) << next.out;
  for (const std::string& name : left) {
    EXPECT_EQ(count_of(next.out, "Unfinished save left alone: [" + name + "]\n"), 1u) << next.out;
    EXPECT_EQ(net.file(name), left_bytes[name]) << name;
  }
  EXPECT_NE(net.file("TRUSTEE.DAT").find("# Total of 51 directories scanned.\r\n"), std::string::npos);
  EXPECT_EQ(net.file("QVSAVE.RPT"), previous_save.at("QVSAVE.RPT"));  // no -r this time
  EXPECT_EQ(net.work_files().size(), 4u + left.size());
}

// The assignments of a TRUSTEE.DAT: its complete records as
// (kind and path, trustee, rights).
using assignment = std::tuple<std::string, std::string, std::string>;
std::set<assignment> records_of(const std::string& file) {
  std::set<assignment> found;
  const std::regex record(R"(\*\*\*\[Data\]\r\n(\[[DF]\][^\r\n]*)\r\n(\[[^\r\n]*)\r\n\*\*\*(\[[^\]\r\n]{8}\])\r\n)");
  for (auto it = std::sregex_iterator(file.begin(), file.end(), record); it != std::sregex_iterator();
       ++it)
    found.insert({(*it)[1], (*it)[2], (*it)[3]});
  return found;
}

TEST(CollectorOutputFiles, ZapOnAFullDiskRemovesOnlyWhatItsKeptFileHolds) {
  // A tmpfs of 64 KiB under the working directory, in a user and mount
  // namespace of the run's own; skipped where that is not allowed.
  collector_fixture probe;
  if (shell(probe, "mount -t tmpfs -o size=4k quorvel \"$FIXTURE/work\"", own_namespaces)
          .exit_code != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";

  collector_fixture net;
  generate(net, "50", "19", "0.5");
  testsupport::run_result saved = net.qvsave({"-s", "fs1", "-p", "\\"});
  ASSERT_EQ(saved.exit_code, 0);
  const std::set<assignment> before = records_of(net.file("TRUSTEE.DAT"));
  ASSERT_GT(before.size(), 1000u);
  put_previous_save(net);

  // The run's files are copied out of the tmpfs before the namespace goes.
  std::filesystem::create_directory(net.folder() / "out");
  const testsupport::run_result r = shell(
      net,
      "mkdir \"$FIXTURE/previous\" && cp -p * \"$FIXTURE/previous/\" &&"
      " mount -t tmpfs -o size=64k quorvel \"$FIXTURE/work\" && cd \"$FIXTURE/work\" &&"
      " cp -p \"$FIXTURE/previous/\"* . || exit 99\n"
      "printf '2468\\r' | \"$QVSAVE\" -s fs1 -p '\\' -Z\n"
      "status=$?\n"
      "cp -p * \"$FIXTURE/out/\"\n"
      "exit $status\n",
      own_namespaces);
  ASSERT_NE(r.exit_code, 99) << r.err;
  EXPECT_EQ(r.exit_code, 1) << r.out;
  const std::regex failure(
      R"(\nError writing \[(TRUSTEE\.DAT|QVSAVE\.RPT)\]: No space left on device\.\n)");
  EXPECT_TRUE(std::regex_search(r.out, failure)) << r.out;
  EXPECT_EQ(r.out.find("aborted"), std::string::npos);
  EXPECT_EQ(r.out.find("generated"), std::string::npos);

  // What is left on the server, saved again.
  saved = net.qvsave({"-s", "fs1", "-p", "\\"});
  ASSERT_EQ(saved.exit_code, 0);
  const std::set<assignment> after = records_of(net.file("TRUSTEE.DAT"));
  std::set<assignment> removed;
  for (const assignment& a : before)
    if (!after.count(a)) removed.insert(a);
  ASSERT_FALSE(removed.empty());
  ASSERT_LT(removed.size(), before.size());

  // Every removed assignment is in the kept TRUSTEE.DAT, and the console
  // says how many.
  const std::string kept = testsupport::read_file(net.folder() / "out" / "TRUSTEE.DAT");
  ASSERT_NE(kept, previous_save.at("TRUSTEE.DAT"));
  const std::set<assignment> recorded = records_of(kept);
  for (const assignment& a : removed) EXPECT_TRUE(recorded.count(a)) << std::get<0>(a);
  EXPECT_NE(r.out.find("[TRUSTEE.DAT] kept as it stands: it holds the " +
                       std::to_string(removed.size()) + " removed trustee assignments.\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
