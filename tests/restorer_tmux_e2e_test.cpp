// QVLOAD on a real terminal: the colours of its banner, progress marks,
// messages, key prompts and run summary, and Ctrl-C at a key wait ending the
// run with the abort notice.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/restorer.h"
#include "support/tmux.h"

namespace {

using namespace restorer_e2e;
using testsupport::find_on_screen;
using testsupport::row_text;
using testsupport::tmux_cell;
using testsupport::tmux_request;
using testsupport::tmux_session;

using namespace testsupport::tmux_colour;
using testsupport::expect_colours;

const std::string base_network = public_on_fs2;

// A made directory record, a damaged one, a missing file and a bindery name
// in NDS mode, after the keyword that stops for a key.
const std::string trustee_file =
    "[S]Bindery_Mode\n"
    "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n"
    "***[Data]\n[X]SYS:PUBLIC\n"
    "***[Data]\n[F]SYS:PUBLIC\\GONE.TXT\n[?]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n"
    "***[Data]\n[D]SYS:PUBLIC\n[U]ADMIN\n***[ R    F ]\n";

tmux_request qvload_request(const network& net, const workspace& work,
                            std::vector<std::string> arguments) {
  tmux_request request;
  request.program = "QVLOAD";
  request.arguments = std::move(arguments);
  request.environment = net.environment();
  request.environment["QUORVEL_CLOCK"] = fixed_clock;
  request.directory = work.path();
  return request;
}

TEST(RestorerTmux, BannerMarksMessagesPromptsAndSummaryInTheirColours) {
  SKIP_WITHOUT_TMUX();
  network net(base_network);
  workspace work;
  work.write("TRUSTEE.DAT", trustee_file);
  tmux_session session(qvload_request(net, work, {"-s", "FS2"}));

  ASSERT_TRUE(session.wait_for_text("or ESC to abort...")) << session.screen();
  auto cells = session.cells();
  expect_colours(cells, "QVLOAD Version 3.10", light_red, blue);
  expect_colours(cells, "(Restore Filesystem Trustee Information in NDS mode)", light_red, blue);
  expect_colours(cells, " The following trustee assignments are being made to", light_grey, blue);
  expect_colours(cells, "WARNING: ", yellow, blue);
  expect_colours(cells, "Bindery_Mode keyword found in data file (TRUSTEE.DAT)", light_red, blue);
  expect_colours(cells, "but -B flag not used!!", light_red, blue);
  expect_colours(cells, "Press a key to continue or ESC to abort... ", light_red, blue);

  session.send_text("x");
  ASSERT_TRUE(session.wait_for_text("<Press a key to continue>")) << session.screen();
  cells = session.cells();
  // One "." per line of the main loop, then the record's mark: D, E (a kind
  // letter other than D or F, refused on a line of its own) and F.
  const struct {
    const char* marks;
    struct {
      int foreground, background;
    } colours[4];
  } lines[] = {
      {".D.E", {{light_grey, blue}, {yellow, blue}, {light_grey, blue}, {light_red, green}}},
      {".F", {{light_grey, blue}, {light_magenta, blue}}},
  };
  for (const auto& line : lines) {
    const auto [row, column] = find_on_screen(cells, line.marks);
    ASSERT_GE(row, 0) << line.marks << "\n" << session.screen();
    for (int offset = 0; line.marks[offset] != '\0'; ++offset)
      EXPECT_EQ(testsupport::colour_mismatch(cells[row], column + offset, column + offset + 1,
                                             line.colours[offset].foreground,
                                             line.colours[offset].background),
                "")
          << line.marks << " mark " << offset;
  }
  expect_colours(cells, " *** Record refused: kind letter other than D or F in line 7.", light_red,
                 blue);
  expect_colours(cells, "File <SYS:PUBLIC\\GONE.TXT> does not exist. Cannot assign rights.",
                 light_red, blue);
  expect_colours(cells, " *** Rights to [SYS:PUBLIC] not assigned to ADMIN.", yellow, blue);

  // The summary fills the page: the pager stops in it.
  session.send_text("y");
  ASSERT_TRUE(session.wait_for_text("Press any key to continue")) << session.screen();
  cells = session.cells();
  expect_colours(cells, "* * *   R u n   S u m m a r y   * * *", light_grey, blue);
  expect_colours(cells, " Using data from [TRUSTEE.DAT]:", light_grey, blue);
  expect_colours(cells, "      Out of 2 trustee assignments for directories found:", light_grey,
                 blue);
  expect_colours(cells, "          -- 1 trustee assignments made.", light_grey, blue);
  expect_colours(cells, "         *** 1 error.", yellow, blue);
  session.send_text("c");
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen();
  cells = session.cells();
  expect_colours(cells, "      *** 1 damaged record of unknown kind refused.", yellow, blue);
  expect_colours(cells, " *** The SetOwner or SetIRM option was not specified.", light_grey, blue);
  expect_colours(cells, " (or no OwnerIRMFile filename was found for this set.)", light_grey, blue);
}

TEST(RestorerTmux, CtrlCAtAKeyWaitEndsTheRunWithTheAbortNotice) {
  SKIP_WITHOUT_TMUX();
  network net(base_network);
  workspace work;
  work.write("TRUSTEE.DAT", trustee_file);
  tmux_session session(qvload_request(net, work, {"-s", "FS2", "-r"}));
  ASSERT_TRUE(session.wait_for_text("or ESC to abort...")) << session.screen();
  session.send_key("C-c");
  ASSERT_EQ(session.wait_for_exit(), 1) << session.screen();
  ASSERT_TRUE(session.wait_for_text("Data may be incomplete.")) << session.screen();
  const auto cells = session.cells();
  expect_colours(cells, "Process aborted by user. ", yellow, blue);
  expect_colours(cells, "Data may be incomplete.", yellow, blue);
  // Nothing after the prompt was done: the report ends with the notice.
  const std::string report = work.read("QVLOAD.RPT");
  const std::string tail = testsupport::crlf(
      "\nWARNING: Bindery_Mode keyword found in data file (TRUSTEE.DAT)\n"
      "but -B flag not used!!\n" +
      report_abort_notice);
  ASSERT_GE(report.size(), tail.size()) << testsupport::visible(report);
  EXPECT_EQ(testsupport::visible(report.substr(report.size() - tail.size())),
            testsupport::visible(tail));
}

}  // namespace
