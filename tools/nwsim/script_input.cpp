// Reading a script a line at a time. See script_input.h.
#include "script_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Bytes asked of the system per read.
constexpr std::size_t block_size = 65536;

bool is_blank_byte(char c) {
  return c == ' ' || c == '\t';
}

// Writes all of size bytes; false on an error.
bool write_all(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(descriptor, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

script_input::~script_input() {
  if (owns_descriptor_ && descriptor_ >= 0) ::close(descriptor_);
}

void script_input::fail(const char* what) {
  error_ = std::string("cannot ") + what + " script " + name_ + ": " + std::strerror(errno);
}

bool script_input::open(const std::string& name, std::string& error) {
  name_ = name;
  buffer_ = std::make_unique<char[]>(block_size);
  int source = 0;
  if (name != "-") {
    source = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
      fail("read");
      error = error_;
      return false;
    }
  }
  struct stat info {};
  if (::fstat(source, &info) != 0) {
    fail("read");
    if (source != 0) ::close(source);
    error = error_;
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    fail("read");
    ::close(source);
    error = error_;
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    descriptor_ = source;
    owns_descriptor_ = source != 0;
    return true;
  }
  // A pipe or a terminal: copied into a temporary file of its own, which
  // has no name and goes when it is closed.
  std::FILE* spool = std::tmpfile();
  if (spool == nullptr) {
    fail("spool");
    if (source != 0) ::close(source);
    error = error_;
    return false;
  }
  const int copy = ::dup(::fileno(spool));
  std::fclose(spool);
  bool copied = copy >= 0;
  if (!copied) fail("spool");
  while (copied) {
    const ssize_t got = ::read(source, buffer_.get(), block_size);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      fail("read");
      copied = false;
    } else if (!write_all(copy, buffer_.get(), static_cast<std::size_t>(got))) {
      fail("spool");
      copied = false;
    }
  }
  if (source != 0) ::close(source);
  if (copied && ::lseek(copy, 0, SEEK_SET) != 0) {
    fail("spool");
    copied = false;
  }
  if (!copied) {
    if (copy >= 0) ::close(copy);
    error = error_;
    return false;
  }
  descriptor_ = copy;
  owns_descriptor_ = true;
  return true;
}

bool script_input::fill() {
  position_ = length_ = 0;
  if (exhausted_) return true;
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer_.get(), block_size);
    if (got > 0) {
      length_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      exhausted_ = true;
      return true;
    }
    if (errno != EINTR) {
      fail("read");
      return false;
    }
  }
}

script_input::status script_input::next(std::string& line) {
  line.clear();
  if (descriptor_ < 0) return status::end;
  bool any = false;
  bool over = false;    // more than script_line_limit bytes came
  char first_word = 0;  // the first byte that is not blank, 0 while none came
  for (;;) {
    if (position_ == length_) {
      if (!fill()) return status::failed;
      if (length_ == 0) break;
    }
    const char* start = buffer_.get() + position_;
    const std::size_t available = length_ - position_;
    const void* newline = std::memchr(start, '\n', available);
    const std::size_t taken =
        newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : available;
    position_ += taken + (newline ? 1 : 0);
    any = true;
    for (std::size_t at = 0; first_word == 0 && at < taken; ++at) {
      if (!is_blank_byte(start[at])) first_word = start[at];
    }
    if (!over) {
      if (line.size() + taken <= script_line_limit + 1) {
        // One byte beyond the limit is kept: it may be the CR of a line
        // that fits.
        line.append(start, taken);
      } else {
        over = true;
      }
    }
    if (newline) break;
  }
  if (!any) return status::end;
  if (!over && !line.empty() && line.back() == '\r') line.pop_back();
  if (!over && line.size() <= script_line_limit) return status::line;
  line.clear();
  return first_word == 0 || first_word == '#' ? status::skipped : status::too_long;
}
