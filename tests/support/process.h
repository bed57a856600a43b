// Running the suite's real programs from tests: arguments, environment,
// working directory and standard input bytes in; exit code and both output
// streams out.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

struct run_request {
  std::string program;                             // a name in the build's bin folder, or a path
  std::vector<std::string> arguments;              // argv[1..]
  std::filesystem::path directory;                 // working directory; empty: the test's own
  std::map<std::string, std::string> environment;  // added to / replacing the test's
  std::vector<std::string> unset;                  // variables removed from the environment
  std::optional<std::string> input;                // standard input bytes; none: /dev/null
  int timeout_seconds = 60;                        // the child is killed after this
};

struct run_result {
  int exit_code = -1;  // -1 when killed by a signal or the time-out
  int signal = 0;      // the signal that ended it, 0 if none
  bool timed_out = false;
  std::string out;  // standard output bytes
  std::string err;  // standard error bytes
};

// Path of a program of the build (QVSAVE, nwsim, ...).
std::filesystem::path program_path(const std::string& name);

run_result run(const run_request& request);

// A run whose peak resident memory is measured: the child is forked and
// starts the program itself, so its figure holds what the test process
// held at that moment but not the test's earlier peak (a child of vfork, as
// run() starts it, would inherit that). Standard input comes from
// input_file (/dev/null when empty; request.input is not used), both output
// streams go to files and are read back when it has ended.
struct measured_result {
  int exit_code = -1;         // -1 when it did not exit normally
  long peak_memory_kib = -1;  // ru_maxrss of the child
  std::string out;
  std::string err;
};
measured_result run_measured(const run_request& request,
                             const std::filesystem::path& input_file = {});

// Writes count copies of piece to the file (appending), without ever
// holding more than piece in memory: for files of hundreds of megabytes.
void append_repeated(const std::filesystem::path& path, const std::string& piece, size_t count);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Shows CR, LF, tabs and bytes outside 0x20..0x7E visibly ("\r\n", "\x07"),
// so a failing comparison of file texts shows its line ends.
std::string visible(const std::string& bytes);

// The text with every "\n" turned into "\r\n" (expected files are written
// with "\n" and compared in CR LF form).
std::string crlf(const std::string& text);

}  // namespace testsupport
