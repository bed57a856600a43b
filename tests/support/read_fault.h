// The environment that makes a program under test meet a read error: the
// library of read_fault.cpp preloaded, failing the at-th read of the file
// whose last path component is file (1: its first read) with EIO.
//
// In a sanitizer build whose programs load the AddressSanitizer runtime as a
// shared library (GCC's default), that runtime must be the first library
// of the process, so it is preloaded before the fault library: the
// sanitizer's read then calls the fault library's read, which calls the C
// library's. The runtime is the one this test process loaded (the tests and
// the programs are built with the same flags). With the runtime linked into
// the programs (Clang's default) nothing comes before the fault library.
// The fault library itself is built without sanitizers, so it loads into
// any process (the /bin/sh that starts a program, too).
#pragma once

#include <fstream>
#include <map>
#include <string>

namespace testsupport {

// The path of the shared AddressSanitizer runtime this process runs with, or
// empty when it has none.
inline std::string shared_sanitizer_runtime() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t path = line.find('/');
    if (path == std::string::npos) continue;
    const std::string file = line.substr(path);
    const std::size_t name = file.rfind('/') + 1;
    if (file.compare(name, 7, "libasan") == 0 || file.compare(name, 16, "libclang_rt.asan") == 0)
      return file;
  }
  return "";
}

inline std::map<std::string, std::string> failing_read(const std::string& file, int at) {
  const std::string runtime = shared_sanitizer_runtime();
  return {{"LD_PRELOAD", (runtime.empty() ? "" : runtime + " ") + QUORVEL_READ_FAULT_LIBRARY},
          {"QUORVEL_FAIL_READ_OF", file},
          {"QUORVEL_FAIL_READ_AT", std::to_string(at)}};
}

}  // namespace testsupport
