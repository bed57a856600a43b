// The console on a real terminal: console_probe runs in an 80 x 25 tmux pane
// and its screen, colours and the terminal it leaves behind are read back.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/tmux.h"

namespace {

using namespace testsupport::tmux_colour;
using testsupport::colour_mismatch;
using testsupport::screen_lines;
using testsupport::stty_has_word;
using testsupport::tmux_cell;
using testsupport::tmux_request;
using testsupport::tmux_session;

// The text of a row of cells, trailing blanks dropped.
std::string trimmed_row_text(const std::vector<tmux_cell>& row) {
  std::string text;
  for (const tmux_cell& cell : row) text += cell.text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The last 25 lines of a transcript: what an 80 x 25 pane shows of it.
std::vector<std::string> visible_part(const std::vector<std::string>& transcript) {
  return std::vector<std::string>(transcript.end() - 25, transcript.end());
}

void expect_terminal_handed_back(tmux_session& session) {
  ASSERT_TRUE(session.wait_for_after());
  std::string stty = testsupport::read_file(session.directory() / "stty.txt");
  EXPECT_TRUE(stty_has_word(stty, "icanon")) << stty;
  EXPECT_TRUE(stty_has_word(stty, "echo")) << stty;
  EXPECT_TRUE(stty_has_word(stty, "isig")) << stty;
  EXPECT_EQ(session.pane_format("#{cursor_flag}"), "1");  // cursor shown
  auto cells = session.cells();
  // Text written after the program is in the terminal's own colours, on a
  // fresh line below the screen.
  EXPECT_EQ(trimmed_row_text(cells[24]), "AFTER");
  EXPECT_EQ(colour_mismatch(cells[24], 0, 5, terminal_default, terminal_default), "");
}

TEST(ConsoleTmux, BannerColoursPagePromptAndContinuousPaging) {
  SKIP_WITHOUT_TMUX();
  tmux_session session(tmux_request{"console_probe", {"40"}, {}, {}, "printf AFTER"});
  ASSERT_TRUE(session.wait_for_text("Press any key to continue"));

  // The banner and 22 lines bring 23 line feeds: the prompt follows, one
  // empty line below the last text.
  std::vector<std::string> expected = {"Console probe"};
  for (int line = 1; line <= 22; ++line) expected.push_back("line " + std::to_string(line));
  expected.push_back("");
  expected.push_back("Press any key to continue (C for Continuous, ESC to end) ...");
  EXPECT_EQ(screen_lines(session.screen()), expected);

  auto cells = session.cells();
  EXPECT_EQ(trimmed_row_text(cells[0]), "Console probe");
  EXPECT_EQ(colour_mismatch(cells[0], 0, 13, light_red, blue), "");
  for (int column = 13; column < 80; ++column) EXPECT_EQ(cells[0][column].background, blue);
  EXPECT_EQ(colour_mismatch(cells[24], 0, 60, yellow, blue), "");

  session.send_text("C");
  ASSERT_EQ(session.wait_for_exit(), 0);
  ASSERT_TRUE(session.wait_for_after());

  // After 'C' everything else comes without a prompt. What the pane holds
  // at the end, from the top of the run: the prompt's empty line, the
  // blanked prompt line, the remaining lines, the last progress line,
  // "done", the blank row the last line feed scrolled in, and the fresh line
  // the terminal was handed back on.
  std::vector<std::string> transcript = {"Console probe"};
  for (int line = 1; line <= 22; ++line) transcript.push_back("line " + std::to_string(line));
  transcript.push_back("");
  transcript.push_back("");
  for (int line = 23; line <= 40; ++line) transcript.push_back("line " + std::to_string(line));
  transcript.push_back("progress 199999");
  transcript.push_back("done");
  transcript.push_back("");
  transcript.push_back("AFTER");
  EXPECT_EQ(screen_lines(session.screen()), visible_part(transcript));

  cells = session.cells();
  EXPECT_EQ(trimmed_row_text(cells[22]), "done");
  EXPECT_EQ(colour_mismatch(cells[22], 0, 4, light_green, blue), "");
  EXPECT_EQ(colour_mismatch(cells[2], 0, 61, yellow, blue), "");  // the blanked prompt
  EXPECT_EQ(session.pane_format("#{cursor_flag}"), "1");
  EXPECT_EQ(colour_mismatch(cells[24], 0, 5, terminal_default, terminal_default), "");
}

TEST(ConsoleTmux, EscapeAtThePromptBringsItBackAfterTheNextLine) {
  SKIP_WITHOUT_TMUX();
  tmux_session session(tmux_request{"console_probe", {"40"}, {}, {}, ""});
  ASSERT_TRUE(session.wait_for_text("Press any key to continue"));
  session.send_key("Escape");
  ASSERT_TRUE(session.wait_for_text("line 23"));
  ASSERT_TRUE(session.wait_for_text("Press any key to continue"));

  std::vector<std::string> transcript = {"Console probe"};
  for (int line = 1; line <= 22; ++line) transcript.push_back("line " + std::to_string(line));
  transcript.push_back("");  // the first prompt's empty line
  transcript.push_back("");  // the first prompt, blanked
  transcript.push_back("line 23");
  transcript.push_back("");
  transcript.push_back("Press any key to continue (C for Continuous, ESC to end) ...");
  EXPECT_EQ(screen_lines(session.screen()), visible_part(transcript));

  // Any other key resets the count: the remaining 17 lines need no prompt.
  session.send_text("x");
  ASSERT_EQ(session.wait_for_exit(), 0);
  EXPECT_EQ(session.screen().find("Press any key"), std::string::npos);
}

TEST(ConsoleTmux, AKeyIsReadWithoutEnterAndTheTerminalIsHandedBack) {
  SKIP_WITHOUT_TMUX();
  tmux_session session(
      tmux_request{"console_probe", {"0", "key"}, {}, {}, "stty -a > stty.txt; printf AFTER"});
  ASSERT_TRUE(session.wait_for_text("press a key"));
  session.send_text("x");
  ASSERT_EQ(session.wait_for_exit(), 0);
  // The screen scrolled up by the fresh line the terminal was handed back on.
  std::vector<std::string> expected = {"progress 199999", "done", "press a key", "key 78"};
  expected.resize(24);
  expected.push_back("AFTER");
  ASSERT_TRUE(session.wait_for_after());
  EXPECT_EQ(screen_lines(session.screen()), expected);
  expect_terminal_handed_back(session);
}

TEST(ConsoleTmux, ASignalWhileWaitingRestoresTheTerminal) {
  SKIP_WITHOUT_TMUX();
  struct signal_case {
    const char* name;
    const char* mode;
    const char* shown;
    int signal_number;
  };
  const std::vector<signal_case> cases = {
      {"SIGTERM while sleeping", "sleep", "waiting", SIGTERM},
      {"SIGINT (Ctrl-C) while waiting for a key", "key", "press a key", SIGINT},
  };
  for (const signal_case& c : cases) {
    SCOPED_TRACE(c.name);
    tmux_session session(
        tmux_request{"console_probe", {"0", c.mode}, {}, {}, "stty -a > stty.txt; printf AFTER"});
    ASSERT_TRUE(session.wait_for_text(c.shown));
    if (c.signal_number == SIGINT) {
      session.send_key("C-c");
    } else {
      pid_t pid = session.program_pid();
      ASSERT_GT(pid, 0);
      kill(pid, c.signal_number);
    }
    ASSERT_EQ(session.wait_for_exit(), 128 + c.signal_number);
    expect_terminal_handed_back(session);
  }
}

TEST(ConsoleTmux, ASecondCtrlCWhileAnAbortIsPendingEndsTheProgram) {
  SKIP_WITHOUT_TMUX();
  tmux_session session(
      tmux_request{"console_probe", {"0", "abort"}, {}, {}, "stty -a > stty.txt; printf AFTER"});
  ASSERT_TRUE(session.wait_for_text("waiting for abort"));
  session.send_key("C-c");
  // The first one only asks: the program goes on and says so.
  ASSERT_TRUE(session.wait_for_text("abort requested"));
  session.send_key("C-c");
  ASSERT_EQ(session.wait_for_exit(), 128 + SIGINT);
  expect_terminal_handed_back(session);
}

TEST(ConsoleTmux, ClearScreenWithoutAScreenClearsTheTerminal) {
  SKIP_WITHOUT_TMUX();
  tmux_session session(tmux_request{"console_probe", {"clear"}, {}, {}, ""});
  ASSERT_EQ(session.wait_for_exit(), 0);
  ASSERT_TRUE(session.wait_for_after());
  std::vector<std::string> lines = screen_lines(session.screen());
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "after clear");
  for (size_t row = 1; row < lines.size(); ++row) EXPECT_EQ(lines[row], "") << "row " << row;
}

}  // namespace
