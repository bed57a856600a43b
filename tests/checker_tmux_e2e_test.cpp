// QVCHECK on a real terminal: its screen with each word in its colour, the
// pager stopping a long list, and ESC or Ctrl-C at the page prompt ending
// the check with "Check aborted by user." and exit 2.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/checker.h"
#include "support/tmux.h"

namespace {

using namespace checker_e2e;
using testsupport::find_on_screen;
using testsupport::tmux_cell;
using testsupport::tmux_request;
using testsupport::tmux_session;

using namespace testsupport::tmux_colour;
using testsupport::expect_colours;

// Admin holds just R on FS2's SYS:PUBLIC. A saved record with R therefore matches the target, and
// one with [ R    F ] differs from it.
const std::string base_network = restorer_e2e::expect_tree +
                                 "volume add FS2 SYS\n"
                                 "mkdir FS2 SYS:PUBLIC\n"
                                 "grant FS2 SYS:PUBLIC CN=Admin.OU=IT.O=Acme R\n";

// The caller passes the item with its [D] or [F] tag and the rights with their brackets. The
// closing blank line lets records be joined by plain concatenation.
std::string trustee(const std::string& item, const std::string& name, const std::string& rights) {
  return "***[Data]\n" + item + "\n[?]" + name + "\n***" + rights + "\n\n";
}

// A differing and a created record, then more missing ones than a page
// holds.
std::string long_list() {
  std::string text = "[K]Create_Directory\n" +
                     trustee("[D]SYS:PUBLIC", "CN=Admin.OU=IT.O=Acme", "[ R    F ]") +
                     trustee("[D]SYS:NEW", "CN=Admin.OU=IT.O=Acme", "[ R    F ]");
  // FS2 has none of these files, so each record comes out as a no-path line. The count of 30
  // returns as the last argument of would() in the colour test.
  for (int i = 0; i < 30; ++i)
    text += trustee("[F]SYS:PUBLIC\\F" + std::to_string(i) + ".TXT", "CN=Jane.OU=IT.O=Acme",
                    "[ R      ]");
  return text;
}

// The run starts in the workspace, where the test has put TRUSTEE.DAT, because no path to the save
// is passed. The clock is fixed so that the time of day cannot change what is shown.
tmux_request qvcheck_request(const network& net, const workspace& work,
                             std::vector<std::string> arguments) {
  tmux_request request;
  request.program = "QVCHECK";
  request.arguments = std::move(arguments);
  request.environment = net.environment();
  request.environment["QUORVEL_CLOCK"] = restorer_e2e::fixed_clock;
  request.directory = work.path();
  return request;
}

TEST(CheckerTmux, EachWordInItsColourAndThePagerStopsALongList) {
  SKIP_WITHOUT_TMUX();
  network net(base_network);
  workspace work;
  work.write("TRUSTEE.DAT", long_list());
  tmux_session session(qvcheck_request(net, work, {"-s", "FS2"}));
  // The program runs on its own in the terminal, so the screen is read only once the prompt shows
  // that the first page is complete.
  ASSERT_TRUE(session.wait_for_text("Press any key to continue")) << session.screen();
  auto cells = session.cells();
  expect_colours(cells, "QVCHECK Version 1.00", light_red, blue);
  expect_colours(cells, " Trustee assignments of [TRUSTEE.DAT]:", light_grey, blue);
  expect_colours(
      cells,
      "differs D \"SYS:PUBLIC\" \"CN=Admin.OU=IT.O=Acme\" [ R    F ] target [ R      ]", yellow,
      blue);
  expect_colours(cells, "create  D \"SYS:NEW\" \"CN=Admin.OU=IT.O=Acme\"", light_cyan, blue);
  expect_colours(cells, "no-path F \"SYS:PUBLIC\\F0.TXT\" \"CN=Jane.OU=IT.O=Acme\"", light_red,
                 blue);
  // C shows the rest without pausing; the verdict is the last line.
  session.send_text("c");
  // Exit 1 reports a check that ran to its end and found differences. A matching target gives 0
  // and an aborted check gives 2.
  ASSERT_EQ(session.wait_for_exit(), 1) << session.screen();
  cells = session.cells();
  expect_colours(cells, would(1, 1, 1, 30), yellow, blue);
}

TEST(CheckerTmux, EscOrCtrlCAtThePagePromptEndsTheCheck) {
  SKIP_WITHOUT_TMUX();
  // Each key gets its own network, workspace and session, so nothing the first abort leaves behind
  // can help the second pass.
  for (const char* key : {"Escape", "C-c"}) {
    SCOPED_TRACE(key);
    network net(base_network);
    workspace work;
    work.write("TRUSTEE.DAT", long_list());
    tmux_session session(qvcheck_request(net, work, {"-s", "FS2"}));
    ASSERT_TRUE(session.wait_for_text("Press any key to continue")) << session.screen();
    session.send_key(key);
    ASSERT_EQ(session.wait_for_exit(), 2) << session.screen();
    ASSERT_TRUE(session.wait_for_text("Check aborted by user.")) << session.screen();
    EXPECT_EQ(session.screen().find("Summary of the check"), std::string::npos);
    expect_colours(session.cells(), "Check aborted by user.", yellow, blue);
    // The check ran against FS2, yet FS1 must still be the primary connection after the abort.
    EXPECT_NE(net.nwsim({"servers"}).out.find("FS1 (NDS, connection 1, primary)"),
              std::string::npos);
  }
}

TEST(CheckerTmux, TheVerdictOfATargetThatHoldsTheSaveInGreen) {
  SKIP_WITHOUT_TMUX();
  network net(base_network);
  workspace work;
  // The same R that base_network grants, so nothing differs and the exit code is 0.
  work.write("TRUSTEE.DAT", trustee("[D]SYS:PUBLIC", "CN=Admin.OU=IT.O=Acme", "[ R      ]"));
  tmux_session session(qvcheck_request(net, work, {"-s", "FS2"}));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen();
  expect_colours(session.cells(), holds_assignments, light_green, blue);
}

}  // namespace
