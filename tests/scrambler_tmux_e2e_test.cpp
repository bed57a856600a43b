// Zovivez on a real terminal: an 80 x 25 tmux pane, the banner and messages
// in their colours, the password echoed as '*' while it is typed.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/tmux.h"

namespace {

using namespace testsupport::tmux_colour;
using testsupport::colour_mismatch;
using testsupport::screen_lines;
using testsupport::stty_has_word;
using testsupport::tmux_cell;
using testsupport::tmux_request;
using testsupport::tmux_session;

// The expected pane: the given lines from the top, the rest empty.
std::vector<std::string> pane(std::vector<std::string> lines) {
  lines.resize(25);
  return lines;
}

const char* const banner_first = "Vuduzuz3 Version 3.00";
const char* const banner_second = "(Zovivezs UserPassword for Quorvel NLMs)";

TEST(ZovivezTmux, ThePasswordIsMaskedAndTheResultShownInColour) {
  SKIP_WITHOUT_TMUX();
  tmux_session session(tmux_request{"Zovivez", {}, {}, {}, "printf AFTER"});
  ASSERT_TRUE(session.wait_for_text("UserPassword:"));

  // The banner in light red on blue (colour 12, attribute 0x1C) on a screen
  // cleared to blue, the prompt in the attribute the banner left.
  EXPECT_EQ(screen_lines(session.screen()),
            pane({"", banner_first, banner_second, "UserPassword:"}));
  auto cells = session.cells();
  EXPECT_EQ(colour_mismatch(cells[1], 0, 21, light_red, blue), "");
  EXPECT_EQ(colour_mismatch(cells[2], 0, 40, light_red, blue), "");
  EXPECT_EQ(colour_mismatch(cells[3], 0, 14, light_red, blue), "");
  for (int row : {0, 12, 24})
    for (int column = 0; column < 80; ++column)
      EXPECT_EQ(cells[row][column].background, blue) << row << "," << column;

  session.send_text("abcdefghij");
  ASSERT_TRUE(session.wait_for_text("UserPassword: **********"));
  EXPECT_EQ(session.screen().find("abcdefghij"), std::string::npos);
  cells = session.cells();
  EXPECT_EQ(colour_mismatch(cells[3], 14, 24, light_red, blue), "");

  session.send_key("Enter");
  ASSERT_EQ(session.wait_for_exit(), 0);
  ASSERT_TRUE(session.wait_for_after());

  // At the end the screen has moved up by the line the terminal was handed
  // back on.
  std::vector<std::string> expected = {
      banner_first,
      banner_second,
      "UserPassword: **********",
      "",
      "Zovivezed UserPassword is: [6169626a6320642065206620672068202020]",
      "",
      "Please use the above zovivezed UserPassword",
      "in the [g|p]Qvel.CFG file for the UserPassword keyword."};
  expected.resize(24);
  expected.push_back("AFTER");
  EXPECT_EQ(screen_lines(session.screen()), expected);
  cells = session.cells();
  EXPECT_EQ(colour_mismatch(cells[4], 0, 65, light_green, blue), "");
  EXPECT_EQ(colour_mismatch(cells[6], 0, 43, yellow, blue), "");
  EXPECT_EQ(colour_mismatch(cells[7], 0, 55, yellow, blue), "");
}

TEST(ZovivezTmux, EscapeAtThePromptEndsQuietly) {
  SKIP_WITHOUT_TMUX();
  tmux_session session(tmux_request{"Zovivez", {"-r"}, {}, {}, "printf AFTER"});
  ASSERT_TRUE(session.wait_for_text("UserPassword:"));
  session.send_text("61");
  ASSERT_TRUE(session.wait_for_text("UserPassword: **"));
  session.send_key("Escape");
  ASSERT_EQ(session.wait_for_exit(), 0);
  ASSERT_TRUE(session.wait_for_after());
  std::vector<std::string> expected = {banner_first, banner_second, "UserPassword: **"};
  expected.resize(24);
  expected.push_back("AFTER");
  EXPECT_EQ(screen_lines(session.screen()), expected);
}

TEST(ZovivezTmux, AnIllegalSwitchShowsTheUsageInLightGreen) {
  SKIP_WITHOUT_TMUX();
  tmux_session session(tmux_request{"Zovivez", {"-x"}, {}, {}, "printf AFTER"});
  ASSERT_EQ(session.wait_for_exit(), 1);
  ASSERT_TRUE(session.wait_for_after());
  std::vector<std::string> expected = {banner_first, banner_second, "", "Usage: Zovivez -p pin"};
  expected.resize(24);
  expected.push_back("AFTER");
  EXPECT_EQ(screen_lines(session.screen()), expected);
  auto cells = session.cells();
  EXPECT_EQ(colour_mismatch(cells[0], 0, 21, light_red, blue), "");
  EXPECT_EQ(colour_mismatch(cells[3], 0, 21, light_green, blue), "");
}

TEST(ZovivezTmux, CtrlCAtThePromptGivesTheTerminalBackWithOrWithoutAScreen) {
  SKIP_WITHOUT_TMUX();
  // With -d no screen is started, but the prompt still reads the keys in raw
  // mode without echo: the signal must put that back as well.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"-d"}}) {
    SCOPED_TRACE(arguments.empty() ? "screen" : "debug");
    tmux_session session(tmux_request{"Zovivez", arguments, {}, {}, "stty -a > stty.txt"});
    ASSERT_TRUE(session.wait_for_text("UserPassword:"));
    session.send_text("ab");
    ASSERT_TRUE(session.wait_for_text("UserPassword: **"));
    session.send_key("C-c");
    ASSERT_EQ(session.wait_for_exit(), 128 + SIGINT);
    ASSERT_TRUE(session.wait_for_after());
    const std::string stty = testsupport::read_file(session.directory() / "stty.txt");
    EXPECT_TRUE(stty_has_word(stty, "icanon")) << stty;
    EXPECT_TRUE(stty_has_word(stty, "echo")) << stty;
    EXPECT_EQ(session.pane_format("#{cursor_flag}"), "1");
  }
}

}  // namespace
