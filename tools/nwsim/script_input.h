// The lines of an nwsim script, read one at a time in bounded memory: at
// most script_line_limit bytes of a line are ever held, so a line (or a
// word) of any length costs the same few kilobytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// The longest line a script may hold, without its line end: far above any
// command of the network's names and paths (which hold at most a few
// hundred characters each), so only a damaged or foreign file has longer
// lines.
constexpr std::size_t script_line_limit = 65536;

class script_input {
 public:
  script_input() = default;
  ~script_input();
  script_input(const script_input&) = delete;
  script_input& operator=(const script_input&) = delete;

  // Opens the script: a file, or "-" for standard input. Anything but a
  // regular file (standard input, a pipe, a terminal) is first copied whole
  // into a temporary file, so that a script is applied only once all of it
  // has arrived and no change waits on its writer. False with a one-line
  // error (UTF-8: it names the file) when it cannot be opened or read.
  bool open(const std::string& name, std::string& error);

  enum class status {
    line,      // a line to run, without its line end (a CR before the LF dropped)
    skipped,   // a line longer than the limit that is blank or a '#' comment
    too_long,  // a line longer than the limit that holds a command
    end,       // no byte left
    failed,    // a read failed; error() says why
  };
  // The next line. Every result but end and failed is one line of the file.
  status next(std::string& line);

  // Why the last open or read failed, one line (UTF-8).
  const std::string& error() const { return error_; }

 private:
  bool fill();  // false on a read error; at the end of the input length_ stays 0
  void fail(const char* what);

  std::string name_;
  int descriptor_ = -1;
  bool owns_descriptor_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool exhausted_ = false;
  std::string error_;
};
