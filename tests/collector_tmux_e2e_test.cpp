// QVSAVE on a real terminal: the progress line and the messages in their
// colours, the pager during a walk, and Ctrl-C ending a walk with the
// trailers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/collector.h"
#include "support/tmux.h"

namespace {

using testsupport::find_on_screen;
using testsupport::row_text;
using testsupport::tmux_cell;
using testsupport::tmux_request;
using testsupport::tmux_session;

using namespace testsupport::tmux_colour;
using testsupport::expect_colours;

tmux_request qvsave_request(const collector_test::collector_fixture& net,
                            std::vector<std::string> arguments) {
  tmux_request request;
  request.program = "QVSAVE";
  request.arguments = std::move(arguments);
  request.environment = net.environment();
  request.environment["QUORVEL_CLOCK"] = collector_test::fixed_clock;
  request.directory = net.work_directory();
  return request;
}

TEST(CollectorTmux, ProgressLineTurnsGreenOnceTheObjectIsFound) {
  SKIP_WITHOUT_TMUX();
  collector_test::collector_fixture net;
  net.build(
      "init\nserver add FS1\nattach FS1\nvolume add FS1 SYS\n"
      "object add O=Acme\nobject add CN=Admin.O=Acme\n"
      "mkdir FS1 SYS:PUBLIC\nmkfile FS1 SYS:PUBLIC\\A.TXT\n"
      "grant FS1 SYS:PUBLIC\\A.TXT CN=Admin.O=Acme RF\n"
      "mkdir FS1 SYS:PUBLIC\\SUB\nmkfile FS1 SYS:PUBLIC\\SUB\\B.TXT\n");
  tmux_session session(qvsave_request(net, {"-s", "fs1", "-n", "Admin.Acme"}));
  // The summary fills the page: the pager stops before its last lines.
  ASSERT_TRUE(session.wait_for_text("Press any key to continue")) << session.screen();
  auto cells = session.cells();
  expect_colours(cells, "QVSAVE Version 3.12", light_red, blue);
  expect_colours(cells, "Directories scanned:     2     Files scanned:     2", light_green, blue);
  expect_colours(cells, "Reporting directory/file trustee information for [CN=Admin.O=Acme].",
                 light_grey, blue);
  expect_colours(cells, "Press any key to continue", yellow, blue);
  session.send_text("c");
  ASSERT_EQ(session.wait_for_exit(), 0);
  cells = session.cells();
  expect_colours(cells, " [TRUSTEE.DAT] file generated for trustees data.", light_green, blue);
}

TEST(CollectorTmux, CtrlCDuringTheWalkEndsItWithTheTrailers) {
  SKIP_WITHOUT_TMUX();
  collector_test::collector_fixture net;
  std::string script =
      "init\nserver add FS1\nattach FS1\nvolume add FS1 SYS\n"
      "object add O=Acme\nobject add CN=Admin.O=Acme\n"
      "mkdir FS1 SYS:PUBLIC\ngrant FS1 SYS:PUBLIC CN=Admin.O=Acme RF\n";
  for (int i = 1; i <= 10; ++i) script += "mkdir FS1 SYS:PUBLIC\\D" + std::to_string(i) + "\n";
  script += "mkdir FS1 SYS:PUBLIC\\LAST\ngrant FS1 SYS:PUBLIC\\LAST CN=Admin.O=Acme R\n";
  // Every D directory's trustee scan fails with four lines on the console,
  // so the pager stops the walk at the fourth one.
  script += "fault add FS1 NWScanForTrustees --path SYS:PUBLIC\\D* --code 0x8998\n";
  net.build(script);
  tmux_session session(qvsave_request(net, {"-s", "fs1", "-r"}));
  ASSERT_TRUE(session.wait_for_text("Press any key to continue")) << session.screen();
  auto cells = session.cells();
  // PUBLIC, D1 and D2 are done; the pager stopped in D3's first message.
  expect_colours(cells, "     [D]SYS:PUBLIC\\D2", light_red, blue);
  expect_colours(cells, "Directories scanned:     4     Files scanned:     0", light_grey, blue);

  session.send_key("C-c");
  ASSERT_EQ(session.wait_for_exit(), 1) << session.screen();
  // The abort answers every further page prompt at once, so the notice's two
  // pieces stand on lines of their own.
  ASSERT_TRUE(session.wait_for_text("Data may be incomplete.")) << session.screen();
  cells = session.cells();
  expect_colours(cells, "Process aborted by user.", yellow, blue);
  expect_colours(cells, "Data may be incomplete.", yellow, blue);

  collector_test::header_options h;
  collector_test::expect_file(
      net.file("TRUSTEE.DAT"),
      collector_test::trustee_header(h) +
          collector_test::record("[D]SYS:PUBLIC", "[?]CN=Admin.O=Acme", " R    F ") +
          "\n\n# ** Process aborted by user. Data may be incomplete **\n\n");
  const std::string rpt = net.file("QVSAVE.RPT");
  const std::string tail =
      testsupport::crlf("\n\n ** Process aborted by user. Data may be incomplete **\n\n");
  ASSERT_GE(rpt.size(), tail.size());
  EXPECT_EQ(rpt.substr(rpt.size() - tail.size()), tail);
  EXPECT_EQ(rpt.find("SYS:PUBLIC\\D4"), std::string::npos);
  EXPECT_EQ(rpt.find("SYS:PUBLIC\\LAST"), std::string::npos);
}

}  // namespace
