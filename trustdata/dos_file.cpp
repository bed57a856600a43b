#include "dos_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>

namespace {

const char* fopen_mode(dos_text_file::mode how) {
  switch (how) {
    case dos_text_file::mode::create:
      return "wb";
    case dos_text_file::mode::create_new:
      return "wbx";
    case dos_text_file::mode::append:
      break;
  }
  return "ab";
}

}  // namespace

bool dos_text_file::open(const std::string& path, mode how) {
  close();
  file_ = std::fopen(path.c_str(), fopen_mode(how));
  failed_ = false;
  error_number_ = 0;
  last_was_cr_ = false;
  if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  return file_ != nullptr;
}

bool dos_text_file::set_permissions(unsigned permissions) {
  return file_ && fchmod(fileno(file_), static_cast<mode_t>(permissions)) == 0;
}

void dos_text_file::fail() {
  if (!failed_) error_number_ = errno != 0 ? errno : EIO;
  failed_ = true;
}

void dos_text_file::close() {
  if (!file_) return;
  if (std::fclose(file_) != 0) fail();
  file_ = nullptr;
}

void dos_text_file::write(std::string_view text) {
  if (!file_) return;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    bool cr_before = i > 0 ? text[i - 1] == '\r' : last_was_cr_;
    if (std::fwrite(text.data() + start, 1, i - start, file_) != i - start) fail();
    if (!cr_before && std::fputc('\r', file_) == EOF) fail();
    start = i;
  }
  if (std::fwrite(text.data() + start, 1, text.size() - start, file_) != text.size() - start)
    fail();
  if (!text.empty()) last_was_cr_ = text.back() == '\r';
}

void dos_text_file::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(copy);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    write(std::string_view(small, static_cast<size_t>(n)));
  } else {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, copy);
    big.resize(static_cast<size_t>(n));
    write(big);
  }
  va_end(copy);
}

void dos_text_file::flush() {
  if (file_ && std::fflush(file_) != 0) fail();
}

std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, copy);
    out.resize(static_cast<size_t>(n));
  }
  va_end(copy);
  return out;
}

bool line_reader::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "rb");
  at_end_ = false;
  return file_ != nullptr;
}

void line_reader::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool line_reader::read(line& out) {
  out.text.clear();
  out.ended = false;
  if (!file_ || at_end_) return false;
  bool any = false;
  for (;;) {
    int c = std::getc(file_);
    if (c == EOF) {
      at_end_ = true;
      break;
    }
    any = true;
    if (c == '\n') {
      out.ended = true;
      break;
    }
    out.text.push_back(static_cast<char>(c));
  }
  if (!out.text.empty() && out.text.back() == '\r' && out.ended) out.text.pop_back();
  return any;
}
