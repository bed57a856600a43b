// What the end-to-end tests of nwsim share: a network file in a directory of
// its own, nwsim run on it, and the parts of an export line.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace nwsim_e2e {

// A directory holding one network file, net.db, named through NWSIM_NETWORK
// (and HOME pointing there too, so nothing reaches the user's own network).
class network_dir {
 public:
  std::string file() const { return (directory_ / "net.db").string(); }
  const std::filesystem::path& path() const { return directory_.path(); }

  testsupport::run_result run(const std::vector<std::string>& arguments,
                              const std::optional<std::string>& input = std::nullopt) const {
    testsupport::run_request request;
    request.program = "nwsim";
    request.arguments = arguments;
    request.directory = directory_.path();
    request.environment["NWSIM_NETWORK"] = file();
    request.environment["HOME"] = directory_.path().string();
    request.input = input;
    return testsupport::run(request);
  }

  // Applies a script that must succeed, silently.
  void build(const std::string& script) const {
    const testsupport::run_result result = run({"script", "-"}, script);
    ASSERT_EQ(result.exit_code, 0) << result.err << "\nscript:\n" << script;
    ASSERT_EQ(result.err, "");
  }

  // The show listing of a server, which must succeed.
  std::string show(const std::string& server) const {
    const testsupport::run_result result = run({"show", server});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
  }

  // The export of SERVER [PATH], which must succeed.
  std::string export_of(const std::vector<std::string>& where) const {
    std::vector<std::string> arguments = {"export"};
    arguments.insert(arguments.end(), where.begin(), where.end());
    const testsupport::run_result result = run(arguments);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result.out;
  }

 private:
  testsupport::temp_dir directory_;
};

// One export line: "PATH" KIND REST, as the grammar in nwsim help gives it.
struct export_line {
  std::string path;  // without the quotes
  char kind = '?';   // D, F or T
  std::string rest;  // after the kind and its blank
};

// The lines of an export text; a line that does not fit the grammar comes
// out with kind '?' and the whole line as its rest.
inline std::vector<export_line> export_lines(const std::string& text) {
  std::vector<export_line> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    export_line parsed;
    const size_t close = line.find('"', 1);
    if (line.size() > 0 && line[0] == '"' && close != std::string::npos &&
        close + 3 <= line.size() && line[close + 1] == ' ' &&
        (close + 3 == line.size() || line[close + 3] == ' ')) {
      parsed.path = line.substr(1, close - 1);
      parsed.kind = line[close + 2];
      parsed.rest = close + 4 <= line.size() ? line.substr(close + 4) : "";
    } else {
      parsed.rest = line;
    }
    lines.push_back(parsed);
  }
  return lines;
}

}  // namespace nwsim_e2e
