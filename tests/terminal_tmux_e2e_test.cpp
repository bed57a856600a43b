// The programs as careful terminal programs, in an 80 x 25 tmux pane: a
// suspend gives the terminal back and the program takes it again, every
// signal that ends a program and a closed console leave the terminal as the
// shell had it, and no name shown as plain output can send the terminal an
// escape sequence.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/restorer.h"
#include "support/process.h"
#include "support/tmux.h"

namespace {

using namespace testsupport::tmux_colour;
using testsupport::colour_mismatch;
using testsupport::read_file;
using testsupport::screen_lines;
using testsupport::stty_has_word;
using testsupport::tmux_request;
using testsupport::tmux_session;

const char* const banner_first = "Vuduzuz3 Version 3.00";
const char* const banner_second = "(Zovivezs UserPassword for Quorvel NLMs)";

// The pane's terminal modes as `stty -a` shows them from outside, while the
// program runs.
std::string pane_modes(tmux_session& session) {
  testsupport::run_request request;
  request.program = "/bin/stty";
  request.arguments = {"-F", session.pane_format("#{pane_tty}"), "-a"};
  return testsupport::run(request).out;
}

// Polls until the condition holds; false after a generous deadline (the
// machine may be loaded).
template <typename condition>
bool eventually(condition holds, int timeout_ms = 15000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool raw_without_echo(const std::string& stty) {
  return stty_has_word(stty, "-icanon") && stty_has_word(stty, "-echo");
}

bool cooked_with_echo(const std::string& stty) {
  return stty_has_word(stty, "icanon") && stty_has_word(stty, "echo");
}

// The settings of `stty -a` that a program may change (the window size and
// the line discipline's speed stay out of it).
std::string modes_of(const std::string& stty) {
  const std::size_t start = stty.find('\n');
  return start == std::string::npos ? stty : stty.substr(start + 1);
}

std::vector<std::string> pane(std::vector<std::string> lines) {
  lines.resize(25);
  return lines;
}

TEST(TerminalTmux, CtrlZAndFgAtTheMaskedPromptNeverShowThePassword) {
  SKIP_WITHOUT_TMUX();
  tmux_request request{"Zovivez", {}, {}, {}, "stty -a > after.txt"};
  // The wrapper shell, like an interactive one, puts its own modes back when
  // a job stops.
  request.before = "stty -g > shell-modes.txt; stty -a > before.txt";
  request.job_control = true;
  request.on_stop = "stty -a > stopped.txt; stty \"$(cat shell-modes.txt)\"";
  tmux_session session(request);
  ASSERT_TRUE(session.wait_for_text("UserPassword:"));
  session.send_text("ab");
  ASSERT_TRUE(session.wait_for_text("UserPassword: **"));
  EXPECT_TRUE(raw_without_echo(pane_modes(session))) << pane_modes(session);

  session.send_key("C-z");
  ASSERT_TRUE(session.wait_for_stop());
  // Stopped: the terminal was handed back before the stop, cursor shown.
  const std::string stopped = read_file(session.directory() / "stopped.txt");
  EXPECT_TRUE(cooked_with_echo(stopped)) << stopped;
  EXPECT_EQ(modes_of(stopped), modes_of(read_file(session.directory() / "before.txt")));
  EXPECT_EQ(session.pane_format("#{cursor_flag}"), "1");

  session.resume();
  // Going on, the program takes the terminal again and draws its whole
  // screen from its model over whatever the shell wrote.
  const auto redrawn = pane({"", banner_first, banner_second, "UserPassword: **"});
  EXPECT_TRUE(eventually([&] { return screen_lines(session.screen()) == redrawn; }))
      << session.screen();
  EXPECT_TRUE(eventually([&] { return raw_without_echo(pane_modes(session)); }))
      << pane_modes(session);
  auto cells = session.cells();
  EXPECT_EQ(colour_mismatch(cells[1], 0, 21, light_red, blue), "");
  EXPECT_EQ(cells[24][0].background, blue);

  // Typed after fg: masked, never echoed by the terminal in clear.
  session.send_text("cd");
  ASSERT_TRUE(session.wait_for_text("UserPassword: ****")) << session.screen();
  EXPECT_EQ(session.screen().find("cd"), std::string::npos) << session.screen();
  session.send_key("Enter");
  ASSERT_EQ(session.wait_for_exit(), 0);
  ASSERT_TRUE(session.wait_for_after());
  // "abcd" in one row of eight columns, then eight blanks.
  EXPECT_NE(session.screen().find("Zovivezed UserPassword is: [616263642020202020202020]"),
            std::string::npos)
      << session.screen();
  EXPECT_EQ(modes_of(read_file(session.directory() / "after.txt")),
            modes_of(read_file(session.directory() / "before.txt")));
}

// Ctrl-Z, then bg, then fg, typed to an interactive shell: the job went on
// in the background, so fg brings it back without a continue signal. It
// must still take the terminal again before anything typed can be echoed.
TEST(TerminalTmux, BgThenFgAtTheMaskedPromptNeverShowsThePassword) {
  SKIP_WITHOUT_TMUX();
  // An interactive shell with job control that keeps no history.
  tmux_request request{
      "/bin/bash", {"--norc", "--noprofile", "-i"}, {{"PS1", "$ "}, {"HISTFILE", ""}}, {}, ""};
  tmux_session session(request);
  ASSERT_TRUE(session.wait_for_text("$"));
  session.send_text(testsupport::program_path("Zovivez").string());
  session.send_key("Enter");
  ASSERT_TRUE(session.wait_for_text("UserPassword:"));
  session.send_text("ab");
  ASSERT_TRUE(session.wait_for_text("UserPassword: **"));
  session.send_key("C-z");
  ASSERT_TRUE(session.wait_for_text("Stopped")) << session.screen();
  session.send_text("bg");
  session.send_key("Enter");
  ASSERT_TRUE(session.wait_for_text("Zovivez &")) << session.screen();
  session.send_text("fg");
  session.send_key("Enter");
  const auto redrawn = pane({"", banner_first, banner_second, "UserPassword: **"});
  EXPECT_TRUE(eventually([&] { return screen_lines(session.screen()) == redrawn; }))
      << session.screen();
  EXPECT_TRUE(eventually([&] { return raw_without_echo(pane_modes(session)); }))
      << pane_modes(session);
  session.send_text("cd");
  EXPECT_TRUE(session.wait_for_text("UserPassword: ****")) << session.screen();
  EXPECT_EQ(session.screen().find("cd"), std::string::npos) << session.screen();
  session.send_key("Enter");
  EXPECT_TRUE(session.wait_for_text("Zovivezed UserPassword is: [616263642020202020202020]"))
      << session.screen();
  session.send_text("exit");
  session.send_key("Enter");
  EXPECT_EQ(session.wait_for_exit(), 0);
}

// A window change draws the whole screen again: whatever else wrote to the
// terminal meanwhile is gone.
TEST(TerminalTmux, AWindowChangeRedrawsTheWholeScreen) {
  SKIP_WITHOUT_TMUX();
  tmux_session session(tmux_request{"Zovivez", {}, {}, {}, ""});
  ASSERT_TRUE(session.wait_for_text("UserPassword:"));
  session.send_text("ab");
  ASSERT_TRUE(session.wait_for_text("UserPassword: **"));
  testsupport::write_file(session.pane_format("#{pane_tty}"), "\x1b[12;1Hscribbled over");
  ASSERT_TRUE(session.wait_for_text("scribbled over"));
  const pid_t pid = session.program_pid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGWINCH);
  const auto redrawn = pane({"", banner_first, banner_second, "UserPassword: **"});
  EXPECT_TRUE(eventually([&] { return screen_lines(session.screen()) == redrawn; }))
      << session.screen();
  session.send_key("Escape");
  EXPECT_EQ(session.wait_for_exit(), 0);
}

// A console closed while the program waits for its keyboard: the output
// fails, the program goes on to its end and the terminal is the shell's.
TEST(TerminalTmux, AClosedConsoleEndsNothingAndLeavesTheTerminalAsItWas) {
  SKIP_WITHOUT_TMUX();
  tmux_request request{"/bin/bash",
                       {"-c",
                        "\"$0\" | { head -c 1 > /dev/null; : > head-done; }; "
                        "exit ${PIPESTATUS[0]}",
                        testsupport::program_path("Zovivez").string()},
                       {},
                       {},
                       "stty -a > after.txt"};
  request.before = "stty -a > before.txt";
  tmux_session session(request);
  // The banner went to head, which took one byte and left: every later
  // write of Zovivez meets a closed pipe.
  ASSERT_TRUE(
      eventually([&] { return std::filesystem::exists(session.directory() / "head-done"); }));
  ASSERT_TRUE(eventually([&] { return raw_without_echo(pane_modes(session)); }));
  session.send_text("abcdefghij");
  session.send_key("Enter");
  ASSERT_EQ(session.wait_for_exit(), 0);
  ASSERT_TRUE(session.wait_for_after());
  EXPECT_EQ(modes_of(read_file(session.directory() / "after.txt")),
            modes_of(read_file(session.directory() / "before.txt")));
}

// A signal whose default ends the process ends it as that signal would,
// after the terminal is handed back: modes, cursor and colours.
TEST(TerminalTmux, ASignalThatEndsTheProgramHandsTheTerminalBackFirst) {
  SKIP_WITHOUT_TMUX();
  for (int signal_number : {SIGUSR1, SIGUSR2, SIGALRM, SIGQUIT, SIGRTMIN + 3}) {
    SCOPED_TRACE(signal_number);
    tmux_request request{"Zovivez", {}, {}, {}, "stty -a > after.txt; printf AFTER"};
    request.before = "ulimit -c 0; stty -a > before.txt";
    tmux_session session(request);
    ASSERT_TRUE(session.wait_for_text("UserPassword:"));
    session.send_text("ab");
    ASSERT_TRUE(session.wait_for_text("UserPassword: **"));
    const pid_t pid = session.program_pid();
    ASSERT_GT(pid, 0);
    kill(pid, signal_number);
    ASSERT_EQ(session.wait_for_exit(), 128 + signal_number);
    ASSERT_TRUE(session.wait_for_after());
    EXPECT_EQ(modes_of(read_file(session.directory() / "after.txt")),
              modes_of(read_file(session.directory() / "before.txt")));
    EXPECT_EQ(session.pane_format("#{cursor_flag}"), "1");
    // Text after the program is in the terminal's own colours.
    auto cells = session.cells();
    const auto [row, column] = testsupport::find_on_screen(cells, "AFTER");
    ASSERT_GE(row, 0) << session.screen();
    EXPECT_EQ(colour_mismatch(cells[row], column, column + 5, terminal_default, terminal_default),
              "");
  }
}

// ---- QVLOAD: plain output on a terminal, output to a file with the keyboard
// on a terminal ------------------------------------------------------------

const std::string restore_network = restorer_e2e::public_on_fs2;

const std::string one_record =
    "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n";

// A program ($0 of the command, QVLOAD unless named) run by a shell in the
// pane, so its standard output can go to a file while the keyboard stays the
// pane's.
tmux_request qvload_in_pane(const restorer_e2e::network& net, const restorer_e2e::workspace& work,
                            const std::string& command, const char* program = "QVLOAD") {
  tmux_request request{
      "/bin/sh", {"-c", command, testsupport::program_path(program).string()}, net.environment(),
      work.path(), ""};
  request.environment["QUORVEL_CLOCK"] = restorer_e2e::fixed_clock;
  return request;
}

// -d on a terminal: the debug lines echo every data-file line, here a name
// holding the sequence that sets the terminal's title. It is shown as the
// screen shows it (the ESC as its glyph), and code page 437 letters as
// their characters.
TEST(TerminalTmux, PlainOutputOnATerminalSendsNoSequenceOfAName) {
  SKIP_WITHOUT_TMUX();
  restorer_e2e::network net(restore_network);
  restorer_e2e::workspace work;
  work.write("TRUSTEE.DAT",
             "***[Data]\n[D]SYS:PUBLIC\n[?]CN=\x1b]2;PWNED\x07\x1b[31mM\x81ller.O=Acme\n"
             "***[ R    F ]\n");
  tmux_session session(qvload_in_pane(net, work, "exec \"$0\" -d -s FS2"));
  ASSERT_TRUE(session.wait_for_text("<Press a key to continue>")) << session.screen();
  const std::string title = session.pane_format("#{pane_title}");
  const std::string screen = session.screen();
  // ESC shows as the arrow of code page 437's 0x1B; the bell sounds on the
  // screen only and writes nothing in plain output.
  EXPECT_NE(screen.find("<[?]CN=\xE2\x86\x90]2;PWNED\xE2\x86\x90[31mM\xC3\xBCller.O=Acme>"),
            std::string::npos)
      << screen;
  EXPECT_EQ(title.find("PWNED"), std::string::npos) << title;
  auto cells = session.cells();
  int red_cells = 0;
  for (const auto& row : cells)
    for (const auto& cell : row) red_cells += cell.foreground == 1 ? 1 : 0;
  EXPECT_EQ(red_cells, 0);
  session.send_text("x");
  ASSERT_EQ(session.wait_for_exit(), 0);
}

// -d on a terminal: the collector's debug line of each directory goes to
// standard error, shown as plain output is, code page 437 letters as their
// characters.
TEST(TerminalTmux, TheCollectorsDebugLinesOnATerminalShowCodePage437Letters) {
  SKIP_WITHOUT_TMUX();
  restorer_e2e::network net(restore_network + "mkdir FS2 SYS:B\xC3\xBCRO\n");
  restorer_e2e::workspace work;
  tmux_session session(qvload_in_pane(
      net, work, "exec \"$0\" -d -s FS2 -v SYS -p 'B\xC3\xBCRO' > /dev/null", "QVSAVE"));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen();
  EXPECT_EQ(screen_lines(session.screen()).front(), "Current path is <SYS:B\xC3\xBCRO>")
      << session.screen();
}

// A shell that hangs up hangs up its stopped jobs and terminates them, then
// lets them go on (SIGHUP, SIGTERM, SIGCONT): a restore stopped at its page
// prompt ends as an abort does, exit 1 with the report's abort notice, and
// is not cut short by the second signal.
TEST(TerminalTmux, AStoppedRestoreThatIsHungUpEndsWithItsAbortNotice) {
  SKIP_WITHOUT_TMUX();
  restorer_e2e::network net(restore_network);
  restorer_e2e::workspace work;
  std::string records;
  for (int i = 0; i < 30; ++i) records += one_record;
  work.write("TRUSTEE.DAT", records);
  // The shell's process id is the program's once it has run exec.
  tmux_session session(qvload_in_pane(net, work, "echo $$ > pid.txt; exec \"$0\" -s FS2 -r"));
  ASSERT_TRUE(session.wait_for_text("Press any key to continue")) << session.screen();
  const pid_t pid = static_cast<pid_t>(std::stol(work.read("pid.txt")));
  ASSERT_GT(pid, 0);
  for (int signal_number : {SIGSTOP, SIGHUP, SIGTERM, SIGCONT}) kill(pid, signal_number);
  ASSERT_EQ(session.wait_for_exit(), 1) << session.screen();
  const std::string report = work.read("QVLOAD.RPT");
  const std::string end = testsupport::crlf(restorer_e2e::report_abort_notice);
  ASSERT_GE(report.size(), end.size());
  EXPECT_EQ(testsupport::visible(report.substr(report.size() - end.size())),
            testsupport::visible(end));
}

// Standard output to a file, keyboard on the terminal: the last "press a
// key" pauses for nobody and does not wait.
TEST(TerminalTmux, OutputToAFileDoesNotWaitForTheKeyboardAtAPause) {
  SKIP_WITHOUT_TMUX();
  restorer_e2e::network net(restore_network);
  restorer_e2e::workspace work;
  work.write("TRUSTEE.DAT", one_record);
  tmux_session session(qvload_in_pane(net, work, "exec \"$0\" -s FS2 > log.txt"));
  ASSERT_EQ(session.wait_for_exit(), 0) << session.screen();
  const std::string log = work.read("log.txt");
  EXPECT_NE(log.find("\n\nProcessing complete.\n<Press a key to continue> "), std::string::npos)
      << testsupport::visible(log);
  EXPECT_NE(log.find("Out of 1 trustee assignments for directories found:"), std::string::npos);
}

// The bindery-mode warning decides: it still waits, and with standard output
// in a file it asks on the terminal where the key is typed.
TEST(TerminalTmux, TheBinderyWarningAsksOnTheTerminalWhenOutputGoesToAFile) {
  SKIP_WITHOUT_TMUX();
  struct answer_case {
    const char* what;
    const char* key;  // a tmux key name
    int exit_code;
    bool assigned;
  };
  const answer_case cases[] = {
      {"ESC aborts", "Escape", 1, false},
      {"any other key goes on", "x", 0, true},
  };
  for (const answer_case& c : cases) {
    SCOPED_TRACE(c.what);
    restorer_e2e::network net(restore_network);
    restorer_e2e::workspace work;
    work.write("TRUSTEE.DAT", "[S]Bindery_Mode\n" + one_record);
    tmux_session session(qvload_in_pane(net, work, "exec \"$0\" -s FS2 > log.txt"));
    ASSERT_TRUE(session.wait_for_text("Press a key to continue or ESC to abort..."))
        << session.screen();
    session.send_key(c.key);
    ASSERT_EQ(session.wait_for_exit(), c.exit_code) << session.screen();
    const std::string log = work.read("log.txt");
    EXPECT_NE(log.find("but -B flag not used!!\n\nPress a key to continue or ESC to abort... "),
              std::string::npos)
        << testsupport::visible(log);
    EXPECT_EQ(log.find("Process aborted by user.") != std::string::npos, !c.assigned)
        << testsupport::visible(log);
    EXPECT_EQ(net.show("FS2").find("CN=Admin.OU=IT.O=Acme") != std::string::npos, c.assigned)
        << net.show("FS2");
  }
}

}  // namespace
