// Loaded with LD_PRELOAD into a program under test, so that a test can meet
// a read error that no real disk gives on demand: the read system call on
// the file whose last path component is QUORVEL_FAIL_READ_OF fails with EIO
// at its QUORVEL_FAIL_READ_AT-th call (1: the first read of that file),
// counted over the whole process. Every other read goes to the C library.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using read_call = ssize_t (*)(int, void*, size_t);

bool names_the_file(int descriptor, const char* wanted) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char target[4096];
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  const char* last = std::strrchr(target, '/');
  return std::strcmp(last ? last + 1 : target, wanted) == 0;
}

}  // namespace

extern "C" ssize_t read(int descriptor, void* buffer, size_t size) {
  static const read_call next = reinterpret_cast<read_call>(::dlsym(RTLD_NEXT, "read"));
  static long reads_of_the_file = 0;
  const char* wanted = std::getenv("QUORVEL_FAIL_READ_OF");
  const char* at = std::getenv("QUORVEL_FAIL_READ_AT");
  if (wanted && at && names_the_file(descriptor, wanted) &&
      ++reads_of_the_file == std::strtol(at, nullptr, 10)) {
    errno = EIO;
    return -1;
  }
  return next(descriptor, buffer, size);
}
