// The network fixture of the end-to-end tests: one emulated network file in
// a temporary folder of its own, built and inspected with nwsim, the runs of
// the suite's programs on it with their keys read from a file, and the
// working folders those programs write their files into.
//
// Isolation: every run started here names the network through NWSIM_NETWORK
// and points HOME at the network's folder, so no run reaches the user's own
// network ($HOME/.nwsim/network.db), whatever a test leaves out. A test
// that checks how a program finds its network builds its own run_request.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace testsupport {

// A run of a program with its keys read from a file, so every key is there
// before the program reads one (at the end of the keys every further read
// gives Enter).
struct keyed_run {
  std::string program;                             // a name in the build's bin folder
  std::vector<std::string> arguments;              // argv[1..]
  std::filesystem::path directory;                 // working folder
  std::string keys;                                // the bytes of standard input
  std::map<std::string, std::string> environment;  // added to (or replacing) the network's
  std::vector<std::string> unset;                  // variables removed from the environment
  std::string shell_before;  // shell commands run first, ended by "&& " or "; "
};

class network {
 public:
  network() = default;
  // Builds the network from an nwsim script (one command a line).
  explicit network(const std::string& script) { build(script); }
  network(const network&) = delete;
  network& operator=(const network&) = delete;

  const std::filesystem::path& folder() const { return folder_.path(); }
  const std::filesystem::path& file() const { return file_; }

  // NWSIM_NETWORK and HOME of every run on this network.
  std::map<std::string, std::string> environment() const {
    return {{"NWSIM_NETWORK", file_.string()}, {"HOME", folder().string()}};
  }

  // nwsim with the arguments, in the network's folder; no input: /dev/null.
  run_result nwsim(const std::vector<std::string>& arguments,
                   const std::optional<std::string>& input = std::nullopt) const {
    run_request request;
    request.program = "nwsim";
    request.arguments = arguments;
    request.directory = folder();
    request.environment = environment();
    request.input = input;
    return run(request);
  }

  // Applies an nwsim script, which must succeed silently; the test fails
  // when a line is refused.
  void build(const std::string& script) const {
    const run_result result = nwsim({"script", "-"}, script);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err << "\nscript:\n" << script;
    ASSERT_EQ(result.err, "") << "script:\n" << script;
  }

  // The show listing of a server, which must succeed.
  std::string show(const std::string& server) const {
    const run_result result = nwsim({"show", server});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
  }

  // The show listing of a server without its first line (name and
  // connection); the error when it fails.
  std::string listing(const std::string& server) const {
    const run_result result = nwsim({"show", server});
    if (result.exit_code != 0) return "nwsim show failed: " + result.err;
    return result.out.substr(result.out.find('\n') + 1);
  }

  // What two servers hold, compared by their show listings (entries with
  // long names, attributes, owners, masks and trustees by name, in the
  // server's order) without the line that names the server: empty when they
  // agree, otherwise both listings.
  std::string differences(const std::string& left, const std::string& right) const {
    const std::string left_listing = listing(left);
    const std::string right_listing = listing(right);
    if (left_listing == right_listing && left_listing.rfind("volume ", 0) == 0) return "";
    return left + ":\n" + left_listing + right + ":\n" + right_listing;
  }

  // The export of SERVER [PATH], which must succeed silently.
  std::string export_of(const std::vector<std::string>& where) const {
    std::vector<std::string> arguments = {"export"};
    arguments.insert(arguments.end(), where.begin(), where.end());
    const run_result result = nwsim(arguments);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result.out;
  }

  // A program of the build started by /bin/sh (after the run's shell
  // commands) with standard input from a file of the keys, which lies in
  // the network's folder, outside the working folder.
  run_result run_keyed(const keyed_run& keyed) const {
    const std::filesystem::path keys_file = folder() / "keys";
    write_file(keys_file, keyed.keys);
    run_request request;
    request.program = "/bin/sh";
    request.arguments = {"-c", keyed.shell_before + "exec \"$0\" \"$@\" < \"$QUORVEL_KEYS_FILE\"",
                         program_path(keyed.program).string()};
    request.arguments.insert(request.arguments.end(), keyed.arguments.begin(),
                             keyed.arguments.end());
    request.directory = keyed.directory;
    request.environment = environment();
    request.environment["QUORVEL_KEYS_FILE"] = keys_file.string();
    for (const auto& [name, value] : keyed.environment) request.environment[name] = value;
    request.unset = keyed.unset;
    run_result result = run(request);
    std::filesystem::remove(keys_file);
    return result;
  }

 private:
  temp_dir folder_;
  std::filesystem::path file_ = folder_ / "network.db";
};

// A working folder for the files of one program run.
class workspace {
 public:
  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

  // Writes a text given with "\n" line ends in CR LF form.
  void write(const std::string& name, const std::string& text) const {
    write_file(folder_ / name, crlf(text));
  }
  // Writes bytes as they are (no line-end conversion).
  void write_bytes(const std::string& name, const std::string& bytes) const {
    write_file(folder_ / name, bytes);
  }
  std::string read(const std::string& name) const { return read_file(folder_ / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path()))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  temp_dir folder_;
};

}  // namespace testsupport
