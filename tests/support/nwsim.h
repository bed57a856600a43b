// What the end-to-end tests of nwsim share: the network fixture
// (support/network.h) and the parts of an export line.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/network.h"
#include "support/process.h"

namespace nwsim_e2e {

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
