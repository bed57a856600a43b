/*
 * Puts text into a binary stdio stream and adds the CR itself, so the result doesn't depend on the
 * platform. printf formats first and then goes through write, which keeps the line end rule in one
 * place.
 */
#include "dos_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>

#include "text.h"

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
  // The old file is closed before the fields are reset, so a failure of that close can't be
  // counted against the new file.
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
    // start stays on the LF, which goes out with the next piece, after its CR: "a\n\nb" is written
    // as "a", CR, "\n", CR, "\nb".
    start = i;
  }
  if (std::fwrite(text.data() + start, 1, text.size() - start, file_) != text.size() - start)
    fail();
  // An empty write keeps the flag, so "x\r", "" and "\n" still end in one CR.
  if (!text.empty()) last_was_cr_ = text.back() == '\r';
}

void dos_text_file::printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  format_buffer text;
  const bool formatted = text.vformat(format, arguments);
  va_end(arguments);
  if (formatted) write(text.view());
}

void dos_text_file::flush() {
  if (file_ && std::fflush(file_) != 0) fail();
}
