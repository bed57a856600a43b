/*
 * Runs a program in a detached tmux server of its own, types keys at it and reads its screen back
 * as text or styled cells. The constructor writes a shell script that starts the program, and
 * script and test then talk through marker files in the session's folder: the script reports exit,
 * stops and the end of the after step, and the wait functions poll for them. Each action on the
 * pane is a short tmux client process started with run() on the session's socket. The destructor
 * ends the server.
 */
#include "support/tmux.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// new-session gets this size and parse_tmux_capture pads and cuts to it, so both must use the same
// constants.
constexpr int pane_columns = 80;
constexpr int pane_rows = 25;

// tmux on the PATH, or empty.
fs::path tmux_path() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    fs::path candidate = fs::path(folder) / "tmux";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// A shell word that stays one word whatever it holds.
std::string shell_quote(const std::string& text) {
  // A single quote closes the word, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// Polls the condition every 20 ms until it holds or the time runs out.
template <typename condition>
bool poll_until(int timeout_ms, condition holds) {
  // The condition is tried before the clock is read, so it runs at least once even with a time-out
  // of 0.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Length of the UTF-8 character that starts with this byte.
size_t utf8_length(unsigned char lead) {
  // Example: 0xC3 & 0xE0 is 0xC0, so two bytes. A stray continuation byte counts as 1, which keeps
  // the parser moving forward.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Applies the parameters of one SGR sequence to the current style.
void apply_sgr(const std::string& parameters, tmux_cell& style) {
  std::vector<int> values;
  std::stringstream list(parameters);
  std::string item;
  // An empty item counts as 0, and an empty list becomes a single 0, so "ESC[m" resets like
  // "ESC[0m".
  while (std::getline(list, item, ';'))
    values.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
  if (values.empty()) values.push_back(0);
  for (size_t i = 0; i < values.size(); ++i) {
    int v = values[i];
    if (v == 0) {
      style = tmux_cell{};
    } else if (v == 1) {
      style.bold = true;
    } else if (v == 5) {
      style.blink = true;
    } else if (v == 22) {
      style.bold = false;
    } else if (v == 25) {
      style.blink = false;
    } else if (v >= 30 && v <= 37) {
      style.foreground = v - 30;
    } else if (v == 39) {
      style.foreground = -1;
    } else if (v >= 40 && v <= 47) {
      style.background = v - 40;
    } else if (v == 49) {
      style.background = -1;
    } else if (v >= 90 && v <= 97) {
      // Bright colours follow the eight plain ones: 93 gives 11, as 33 gives 3.
      style.foreground = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      style.background = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      (v == 38 ? style.foreground : style.background) = values[i + 2];
      // Passes the 5 and the colour index; otherwise the 5 in "38;5;196" would be read as blink.
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < values.size() && values[i + 1] == 2) {
      i += 4;  // direct colours are not used by the suite
    }
  }
}

}  // namespace

bool tmux_available() {
  return !tmux_path().empty();
}

// The style lives outside the rows, so it carries over line ends until another sequence changes
// it. Each character becomes a cell holding a copy of the style current at that point.
std::vector<std::vector<tmux_cell>> parse_tmux_capture(const std::string& captured) {
  std::vector<std::vector<tmux_cell>> rows(1);
  tmux_cell style;
  size_t i = 0;
  while (i < captured.size()) {
    unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      // A sequence runs to its first byte in 0x40..0x7E. For "ESC[1;33m" at i = 0, end is 6 and
      // the parameters are the 4 bytes "1;33". Sequences not ending in m are dropped; an
      // unfinished one puts i past the end and stops the loop.
      size_t end = i + 2;
      while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
      if (end < captured.size() && captured[end] == 'm')
        apply_sgr(captured.substr(i + 2, end - i - 2), style);
      i = end + 1;
    } else {
      size_t length = utf8_length(c);
      tmux_cell cell = style;
      cell.text = captured.substr(i, length);
      rows.back().push_back(cell);
      i += length;
    }
  }
  if (!rows.empty() && rows.back().empty()) rows.pop_back();
  // From here on there are exactly 25 rows of 80 cells, the missing ones blank in default colours,
  // so callers can index any screen position.
  rows.resize(pane_rows);
  for (auto& row : rows) {
    tmux_cell blank;
    blank.text = " ";
    row.resize(pane_columns, blank);
  }
  return rows;
}

std::vector<std::string> screen_lines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Checks columns from up to but not including to and reports the first that differs, such as
// "column 5: 7 on 4"; -1 stands for the default colour. An empty result means all match, and a
// column beyond the row throws.
std::string colour_mismatch(const std::vector<tmux_cell>& row, int from, int to, int foreground,
                            int background) {
  for (int column = from; column < to; ++column) {
    const tmux_cell& cell = row.at(static_cast<size_t>(column));
    if (cell.foreground != foreground || cell.background != background)
      return "column " + std::to_string(column) + ": " + std::to_string(cell.foreground) + " on " +
             std::to_string(cell.background);
  }
  return "";
}

// Whole words are compared, so "echo" is not found in "-echo"; one closing semicolon is dropped,
// so "baud;" matches "baud".
bool stty_has_word(const std::string& stty, const std::string& word) {
  std::istringstream in(stty);
  std::string item;
  while (in >> item) {
    if (!item.empty() && item.back() == ';') item.pop_back();
    if (item == word) return true;
  }
  return false;
}

tmux_session::tmux_session(const tmux_request& request) {
  socket_ = own_ / "tmux.socket";
  exit_file_ = own_ / "exit-code";
  after_file_ = own_ / "after-done";
  // This and the resume file are only prefixes: the number of the stop is appended, giving
  // stopped-1 and resume-1 for the first.
  stop_file_ = own_ / "stopped-";
  resume_file_ = own_ / "resume-";
  directory_ = request.directory.empty() ? own_.path() : request.directory;
  if (request.directory.empty()) fs::create_directories(directory_);

  // The wrapper: a trap keeps the shell alive through the Ctrl-C meant for
  // the program (a trap, unlike an ignored signal, is not inherited). With
  // job control a stopped job gives the status 128 + its stop signal (147 to
  // 150); the wrapper then runs on_stop, marks the stop and waits for the
  // test before fg continues the job.
  std::string script = request.job_control ? "set -m\n" : "";
  // The before commands run in the same shell, so what they set up holds for the program. The
  // status is saved at once because the next command overwrites $?.
  script += "trap true INT\n" + request.before + "\n\"$@\"\nstatus=$?\n";
  if (request.job_control) {
    // Example: Ctrl-Z gives 148 (128 + SIGTSTP, 20), so stop becomes 1, on_stop runs, stopped-1
    // appears and the loop sleeps until resume-1 exists. The marker comes after on_stop, so a test
    // that sees it can rely on on_stop being done. fg returns the status of the next stop or of
    // the end, which the loop tests again.
    script += "stop=0\nwhile [ $status -ge 147 ] && [ $status -le 150 ]; do\n  stop=$((stop+1))\n" +
              request.on_stop + "\n  : > " + shell_quote(stop_file_.string()) +
              "$stop\n  while [ ! -f " + shell_quote(resume_file_.string()) +
              "$stop ]; do sleep 0.02; done\n  fg > /dev/null\n  status=$?\ndone\n";
  }
  // The code is written under another name and renamed, so wait_for_exit cannot find the file
  // while it is still empty and read 0. The last sleep keeps the pane open, so the final screen
  // can still be captured.
  script += "echo $status > " + shell_quote(exit_file_.string() + ".new") + "\nmv " +
            shell_quote(exit_file_.string() + ".new") + " " + shell_quote(exit_file_.string()) +
            "\n" + request.after + "\n: > " + shell_quote(after_file_.string()) +
            "\nexec sleep 100000\n";

  std::vector<std::string> arguments = {
      "new-session", "-d",      "-x", std::to_string(pane_columns), "-y", std::to_string(pane_rows),
      "-s",          "quorvel", "-c", directory_.string(),          "--", "env",
      "-u",          "TMUX"};
  for (const auto& [name, value] : request.environment) arguments.push_back(name + "=" + value);
  // The word after the script becomes $0; the program and its arguments after it become "$@",
  // which needs no quoting.
  arguments.insert(arguments.end(), {"/bin/sh", "-c", script, "sh"});
  program_ = program_path(request.program).string();
  arguments.push_back(program_);
  arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
  run_result started = tmux(arguments);
  if (started.exit_code != 0) throw std::runtime_error("tmux new-session failed: " + started.err);
}

tmux_session::~tmux_session() {
  // Without this the wrapper's long sleep would keep the server running; it must happen while
  // socket_ still exists.
  tmux({"kill-server"});
}

run_result tmux_session::tmux(const std::vector<std::string>& arguments) {
  run_request request;
  request.program = tmux_path().string();
  // The session's own socket and an empty configuration keep the user's tmux server and settings
  // out of the test.
  request.arguments = {"-S", socket_.string(), "-f", "/dev/null"};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  request.unset = {"TMUX", "TMUX_PANE"};
  request.timeout_seconds = 20;
  return run(request);
}

void tmux_session::send_text(const std::string& text) {
  // With -l the text is typed literally, so "Enter" is five letters here but a key press in
  // send_key; -- lets text begin with a dash.
  tmux({"send-keys", "-t", "quorvel", "-l", "--", text});
}

void tmux_session::send_key(const std::string& name) {
  tmux({"send-keys", "-t", "quorvel", name});
}

std::string tmux_session::screen() {
  return tmux({"capture-pane", "-p", "-t", "quorvel"}).out;
}

std::string tmux_session::screen_with_escapes() {
  // -e adds the colour sequences and -N keeps trailing spaces, which may carry a background
  // colour.
  return tmux({"capture-pane", "-p", "-e", "-N", "-t", "quorvel"}).out;
}

std::vector<std::vector<tmux_cell>> tmux_session::cells() {
  return parse_tmux_capture(screen_with_escapes());
}

bool tmux_session::wait_for_text(const std::string& text, int timeout_ms) {
  // Rows are separated by line ends, so text that wraps onto a second row is not found.
  return poll_until(timeout_ms, [&] { return screen().find(text) != std::string::npos; });
}

std::optional<int> tmux_session::wait_for_exit(int timeout_ms) {
  if (!poll_until(timeout_ms, [&] { return fs::exists(exit_file_); })) return std::nullopt;
  // A program killed by a signal shows the shell's code, 128 plus the signal: 137 for SIGKILL.
  return std::atoi(read_file(exit_file_).c_str());
}

// The exit code appears before the after commands run, so a test that needs their effects must
// wait here and not only for the exit.
bool tmux_session::wait_for_after(int timeout_ms) {
  return poll_until(timeout_ms, [&] { return fs::exists(after_file_); });
}

bool tmux_session::wait_for_stop(int stop, int timeout_ms) {
  const fs::path marker = stop_file_.string() + std::to_string(stop);
  return poll_until(timeout_ms, [&] { return fs::exists(marker); });
}

void tmux_session::resume(int stop) {
  // The number must be that of the stop being waited on, counted from 1.
  write_file(resume_file_.string() + std::to_string(stop), "");
}

pid_t tmux_session::program_pid(int timeout_ms) {
  // env replaces itself with /bin/sh, so the pane's process id is the wrapper shell's.
  pid_t shell = static_cast<pid_t>(std::atol(pane_format("#{pane_pid}").c_str()));
  // The program is the child of the wrapper shell that runs the program's
  // path (a child not yet past its exec still shows the shell's command).
  pid_t found = 0;
  poll_until(timeout_ms, [&] {
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    while (dirent* entry = readdir(proc)) {
      pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
      // Names that are not process numbers, such as "self", convert to 0.
      if (pid <= 0) continue;
      std::ifstream stat_file(fs::path("/proc") / entry->d_name / "stat");
      std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
      // The command name in parentheses may itself hold spaces or ")", so fields are read after
      // the last one: "42 (a) b) S 7" gives state S and parent 7.
      size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 1));
      std::string state;
      long parent = 0;
      rest >> state >> parent;
      if (parent != shell) continue;
      std::ifstream cmdline_file(fs::path("/proc") / entry->d_name / "cmdline");
      std::string first;
      // Arguments in cmdline are separated by NUL bytes; the first is the path the wrapper used.
      std::getline(cmdline_file, first, '\0');
      if (first != program_) continue;
      found = pid;
      break;
    }
    closedir(proc);
    return found != 0;
  });
  // Still 0 when the time ran out.
  return found;
}

std::string tmux_session::pane_format(const std::string& format) {
  std::string out = tmux({"display-message", "-p", "-t", "quorvel", format}).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string row_text(const std::vector<tmux_cell>& row) {
  std::string text;
  for (const tmux_cell& cell : row) text += cell.text;
  return text;
}

std::pair<int, int> find_on_screen(const std::vector<std::vector<tmux_cell>>& cells,
                                   const std::string& text) {
  for (int row = 0; row < static_cast<int>(cells.size()); ++row) {
    // The position counts bytes of the row's text, which equals the column while the characters
    // before it are single bytes. Callers tell a miss by row -1.
    const std::size_t at = row_text(cells[row]).find(text);
    if (at != std::string::npos) return {row, static_cast<int>(at)};
  }
  return {-1, 0};
}

}  // namespace testsupport
