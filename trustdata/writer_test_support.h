// What the tests of the data-file writers share: running a writer on a fresh
// file and reading back the bytes it put on disk, and the CR LF form of an
// expected text written with "\n".
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "dos_file.h"

namespace writer_test {

// Runs the writer on a fresh file and returns the bytes on disk.
inline std::string written(const std::function<void(dos_text_file&)>& write) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("writer_test_" + std::to_string(::getpid())))
          .string();
  {
    dos_text_file file;
    EXPECT_TRUE(file.open(path, dos_text_file::mode::create));
    write(file);
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::remove(path.c_str());
  return bytes.str();
}

// Expected texts are written with "\n"; on disk every line ends with CR LF.
inline std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace writer_test
