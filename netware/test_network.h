// Test helpers of the netware library's tests: a temporary folder and a
// network built in it through the admin API.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "admin.h"

namespace nwtest {

class temp_folder {
 public:
  temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nwtest-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~temp_folder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string read_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

// Fails the test with the call's error text when it did not succeed.
#define ADMIN_OK(call)                          \
  do {                                          \
    const admin_result result_ = (call);        \
    ASSERT_TRUE(result_.ok()) << result_.error; \
  } while (0)

// A new network at path with the given context, installed and reopened.
inline network_handle make_network(const std::string& path, const std::string& context = "[Root]") {
  std::string error;
  init_options options;
  options.context = context;
  network_handle created = admin_create(path, options, error);
  EXPECT_TRUE(created) << error;
  if (!created) return nullptr;
  const admin_result closed = admin_close(created);
  EXPECT_TRUE(closed.ok()) << closed.error;
  network_handle opened = admin_open(path, error);
  EXPECT_TRUE(opened) << error;
  return opened;
}

}  // namespace nwtest
