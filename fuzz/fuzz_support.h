// What the fuzz targets share: a property check that stops the run with a
// finding, and a scratch folder for targets that work on files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// A property every input must keep. On a violation the target prints what
// broke and aborts, which libFuzzer reports as a crash and keeps the input.
inline void fuzz_require(bool holds, std::string_view what, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %.*s", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    std::fputs(" [", stderr);
    for (const char c : detail) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte >= 0x7F || c == '\\')
        std::fprintf(stderr, "\\x%02x", byte);
      else
        std::fputc(c, stderr);
    }
    std::fputc(']', stderr);
  }
  std::fputc('\n', stderr);
  std::abort();
}

// A fresh folder under TMPDIR (else /dev/shm or /tmp) for this process, made once; the
// target works inside it. Removed at exit.
const std::string& fuzz_scratch_folder();
