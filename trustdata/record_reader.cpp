#include "record_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text.h"

namespace {

// Bytes asked of the system per read.
constexpr std::size_t block_size = 65536;

}  // namespace

bool data_file_input::open(const std::string& path) {
  close();
  path_ = path;
  error_ = 0;
  at_end_ = false;
  exhausted_ = false;
  position_ = length_ = 0;
  // Opened without waiting: a FIFO without a writer would block the open
  // for good. Only a regular file is a data file: a directory opens but
  // cannot be read as one, a FIFO or a terminal may never end, and a device
  // such as /dev/zero never does.
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor_ < 0) {
    error_ = errno;
    return false;
  }
  struct stat status {};
  int reason = 0;
  if (::fstat(descriptor_, &status) != 0)
    reason = errno;
  else if (S_ISDIR(status.st_mode))
    reason = EISDIR;
  else if (!S_ISREG(status.st_mode))
    reason = not_a_regular_file;
  else if (const int flags = ::fcntl(descriptor_, F_GETFL);
           flags < 0 || ::fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK) != 0)
    reason = errno;
  if (reason != 0) {
    close();
    error_ = reason;
    return false;
  }
  if (!buffer_) buffer_ = std::make_unique<char[]>(block_size);
  if (!fill()) {
    reason = error_;
    close();
    error_ = reason;
    return false;
  }
  return true;
}

void data_file_input::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

std::string data_file_input::error_text() const {
  if (error_ == not_a_regular_file) return "Not a regular file";
  return std::strerror(error_);
}

bool data_file_input::fill() {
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
      error_ = errno;
      return false;
    }
  }
}

bool data_file_input::read(line& out) {
  out.text.clear();
  out.trailing.clear();
  out.cut = false;
  if (descriptor_ < 0 || at_end_ || error_ != 0) return false;
  bool any = false;
  bool ended = false;
  bool leading = true;     // still passing over the blanks the line starts with
  char first_dropped = 0;  // the first non-blank character beyond the limit
  while (!ended) {
    if (position_ == length_) {
      if (!fill()) {
        out.text.clear();
        out.cut = false;
        return false;
      }
      if (length_ == 0) {
        at_end_ = true;
        break;
      }
    }
    const char* start = buffer_.get() + position_;
    const std::size_t available = length_ - position_;
    const void* newline = std::memchr(start, '\n', available);
    std::size_t taken = newline ? static_cast<const char*>(newline) - start : available;
    position_ += taken + (newline ? 1 : 0);
    any = true;
    ended = newline != nullptr;

    const char* piece = start;
    if (leading) {
      while (taken > 0 && is_whitespace(*piece)) {
        ++piece;
        --taken;
      }
      if (taken == 0) continue;
      leading = false;
    }
    const std::size_t room = data_line_limit - out.text.size();
    const std::size_t kept = taken < room ? taken : room;
    out.text.append(piece, kept);
    for (std::size_t at = kept; at < taken && !out.cut; ++at) {
      if (is_whitespace(piece[at])) continue;
      out.cut = true;
      first_dropped = piece[at];
    }
  }
  if (!any) return false;
  if (out.cut) {
    if (is_whitespace(out.text.back())) out.text.back() = first_dropped;
  } else {
    std::size_t kept = out.text.size();
    while (kept > 0 && is_whitespace(out.text[kept - 1])) --kept;
    out.trailing.assign(out.text, kept, std::string::npos);
    out.text.resize(kept);
    // The CR of a CR LF line end is the line end, not a blank of the line.
    if (ended && !out.trailing.empty() && out.trailing.back() == '\r') out.trailing.pop_back();
  }
  return true;
}

bool read_data_line(data_file_reader& reader, std::string& text) {
  data_file_input::line line;
  if (!reader.file.read(line)) {
    text.clear();
    reader.line_cut = false;
    reader.line_trailing.clear();
    return false;
  }
  text = std::move(line.text);
  reader.line_cut = line.cut;
  reader.line_trailing = std::move(line.trailing);
  ++reader.line_number;
  if (reader.echo) reader.echo(reader.line_number, text);
  return true;
}

bool is_skipped_line(std::string_view trimmed) {
  if (is_blank(trimmed)) return true;
  return trimmed.front() == '#' || trimmed.front() == ';';
}

bool is_record_marker(std::string_view trimmed) {
  return record_field(trimmed) == "[Data]";
}

bool starts_next_record(std::string_view trimmed, bool name_line) {
  if (!is_record_marker(trimmed)) return false;
  if (!name_line) return true;
  const char kind = record_kind(trimmed);
  return kind != 'U' && kind != 'G' && kind != '?';
}

std::string record_field(std::string_view line) {
  // Dropping the three characters with shift_left keeps the length with
  // trailing blanks; the trim takes them off again.
  std::string field(line);
  shift_left(field, 3);
  trim_left(field);
  trim_right(field);
  return field;
}

char record_kind(std::string_view line) {
  return line.size() >= 2 ? line[1] : '\0';
}

std::string rights_text(std::string_view line) {
  std::string field = record_field(line);
  if (field.size() > 10) field.resize(10);
  return field;
}

bool rights_line_cut_short(std::string_view line) {
  const std::string field = record_field(line);
  const std::size_t open = field.find('[');
  return open == std::string::npos || field.find(']', open + 1) == std::string::npos;
}

bool field_too_long(std::string_view field) {
  return field.size() > record_field_limit;
}
