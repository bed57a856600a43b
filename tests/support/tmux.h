// Running a program of the suite on a real terminal: a detached tmux session
// of exactly 80 x 25 on a private server, keys sent to it, and its screen read
// back as text and with colours.
//
// The program runs under a small shell wrapper in the pane: the optional
// `before` shell command runs first; when the program ends, its exit code is
// written to a file, the optional `after` shell command runs in the same pane
// (so it sees the terminal as the program left it), and the pane then stays
// open so its last screen can still be read.
//
// With job_control the wrapper runs the program as a job of a shell with job
// control, as an interactive shell does: Ctrl-Z stops it and hands the
// terminal to the shell, which runs `on_stop` there; the job goes on in the
// foreground (fg) when the test calls resume.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace testsupport {

// True when a tmux binary is on the PATH; tests skip otherwise.
bool tmux_available();

struct tmux_request {
  std::string program;                             // a name in the build's bin folder, or a path
  std::vector<std::string> arguments;              // argv[1..]
  std::map<std::string, std::string> environment;  // added for the program
  std::filesystem::path directory;                 // working directory; empty: a fresh one
  std::string after;                               // shell command run after the program
  std::string before = {};                         // shell command run before the program
  bool job_control = false;                        // the program is a job (see above)
  std::string on_stop = {};                        // shell command run when the job stops
};

// One character cell of the pane with its colours as ANSI colour numbers:
// 0..7 normal, 8..15 bright, 16..255 from the 256-colour palette, -1 the
// terminal's default.
struct tmux_cell {
  std::string text;  // the UTF-8 character, " " for an empty cell
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
};

class tmux_session {
 public:
  explicit tmux_session(const tmux_request& request);
  ~tmux_session();
  tmux_session(const tmux_session&) = delete;
  tmux_session& operator=(const tmux_session&) = delete;

  // Sends the text as typed, character by character.
  void send_text(const std::string& text);
  // Sends named keys: "Escape", "Enter", "C-c", "Up", ...
  void send_key(const std::string& name);

  // The visible pane as 25 lines (trailing blanks of each line dropped),
  // each ended by "\n".
  std::string screen();
  // The same with the colour escapes tmux keeps for the cells, trailing
  // blanks kept (they may have colours).
  std::string screen_with_escapes();
  // The visible pane as 25 rows of 80 cells.
  std::vector<std::vector<tmux_cell>> cells();

  // Waits until the screen shows the text; false after timeout_ms.
  bool wait_for_text(const std::string& text, int timeout_ms = 15000);
  // Waits until the program has ended and gives its exit code (128 + the
  // signal when a signal ended it); nothing after timeout_ms.
  std::optional<int> wait_for_exit(int timeout_ms = 15000);
  // Waits until the `after` command has finished.
  bool wait_for_after(int timeout_ms = 15000);
  // Job control: waits until the job has stopped for the stop-th time and
  // the wrapper has run on_stop; resume lets it go on with fg after that stop.
  bool wait_for_stop(int stop = 1, int timeout_ms = 15000);
  void resume(int stop = 1);
  // The process id of the program while it runs; 0 when it cannot be found
  // within timeout_ms.
  pid_t program_pid(int timeout_ms = 15000);

  // A tmux format evaluated for the pane, e.g. "#{cursor_x},#{cursor_y}".
  std::string pane_format(const std::string& format);

  const std::filesystem::path& directory() const { return directory_; }

 private:
  run_result tmux(const std::vector<std::string>& arguments);

  temp_dir own_;
  std::string program_;
  std::filesystem::path socket_;
  std::filesystem::path directory_;
  std::filesystem::path exit_file_;
  std::filesystem::path after_file_;
  std::filesystem::path stop_file_;    // + the stop's number
  std::filesystem::path resume_file_;  // + the stop's number
};

// Decodes the output of "capture-pane -p -e" into rows of cells.
std::vector<std::vector<tmux_cell>> parse_tmux_capture(const std::string& captured);

// ANSI colour numbers as tmux reports them for the PC colours the suite uses.
namespace tmux_colour {
constexpr int green = 2;
constexpr int blue = 4;
constexpr int light_grey = 7;
constexpr int light_red = 9;
constexpr int light_green = 10;
constexpr int yellow = 11;
constexpr int light_magenta = 13;
constexpr int light_cyan = 14;
constexpr int terminal_default = -1;
}  // namespace tmux_colour

// The text of one row of cells, blanks included.
std::string row_text(const std::vector<tmux_cell>& row);

// The row and column where text starts on the screen; row -1 when absent.
std::pair<int, int> find_on_screen(const std::vector<std::vector<tmux_cell>>& cells,
                                   const std::string& text);

// The lines of a captured screen (tmux_session::screen), without their "\n".
std::vector<std::string> screen_lines(const std::string& screen);

// Checks that the cells from..to-1 of a row have these colours. Empty when
// they do; otherwise the first cell that differs, as "column 5: 7 on 0", so
// a test can write EXPECT_EQ(colour_mismatch(...), "").
std::string colour_mismatch(const std::vector<tmux_cell>& row, int from, int to, int foreground,
                            int background);

// Checks that the text is on the screen and that each of its cells has
// these colours (the first row that holds it).
inline void expect_colours(const std::vector<std::vector<tmux_cell>>& cells,
                           const std::string& text, int foreground, int background) {
  const auto [row, column] = find_on_screen(cells, text);
  ASSERT_GE(row, 0) << "not on the screen: " << text;
  EXPECT_EQ(colour_mismatch(cells[row], column, column + static_cast<int>(text.size()), foreground,
                            background),
            "")
      << text;
}

// True when `stty -a` output holds the word as a whole setting, so "echo"
// is told from "-echo" and "echoe".
bool stty_has_word(const std::string& stty, const std::string& word);

}  // namespace testsupport

// Skips a terminal test on a machine without tmux.
#define SKIP_WITHOUT_TMUX() \
  if (!testsupport::tmux_available()) GTEST_SKIP() << "tmux is not installed"
