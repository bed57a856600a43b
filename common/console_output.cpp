// Plain standard output: the bytes the programs show, written to standard
// output (or a test's sink) as they are when no screen is active, and the
// programs' lines to standard error; the output hook before every write
// that may block.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "codepage.h"
#include "console.h"
#include "console_internal.h"
#include "terminal.h"
#include "text.h"

namespace console_detail {

namespace {

// Standard output failed (a closed pipe, a hung-up terminal, a full disk):
// nothing more is written there, and the run goes on.
bool plain_output_lost = false;
// Called before a write that may block (console_set_output_hook).
void (*output_hook)() = nullptr;

}  // namespace

void before_blocking_write() {
  if (output_hook != nullptr) output_hook();
}

void write_terminal(std::string_view bytes) {
  before_blocking_write();
  terminal_write(bytes);
}

bool stdout_terminal() {
  static const bool terminal = stdout_is_terminal();
  return capture_sink == nullptr && terminal;
}

namespace {

// Bytes in standard output's buffer, and its size (0 before its first
// use): glibc's FILE, read as __fpending and __fbufsize read it, without a
// call per write.
size_t stdout_pending() {
  return static_cast<size_t>(stdout->_IO_write_ptr - stdout->_IO_write_base);
}
size_t stdout_buffer_size() {
  return static_cast<size_t>(stdout->_IO_buf_end - stdout->_IO_buf_base);
}

}  // namespace

void flush_stdout() {
  if (plain_output_lost) return;
  if (stdout_pending() > 0) before_blocking_write();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) plain_output_lost = true;
}

namespace {

// Writes bytes to standard output until it fails once; from then on
// nothing is written there (a closed console never stops the run). terminal:
// standard output is a terminal, where every write goes through at once.
[[gnu::always_inline]] inline void write_stdout(const char* bytes, size_t length, bool terminal) {
  if (plain_output_lost) return;
  // The bytes reach the system now when they do not fit in the buffer's
  // room, or at once on a terminal (line-buffered): the write may block.
  // Otherwise they wait in the buffer, and this costs two subtractions.
  if (output_hook != nullptr && (terminal || stdout_buffer_size() - stdout_pending() <= length))
    before_blocking_write();
  if (std::fwrite(bytes, 1, length, stdout) != length || std::ferror(stdout))
    plain_output_lost = true;
}

}  // namespace

// The bell only sounds on the screen. On a terminal the code page 437
// bytes are shown as their characters and control bytes as their glyphs,
// as the screen shows them, so no name can send the terminal a sequence;
// to a file or pipe the bytes go unchanged.
void emit_plain(const char* bytes, size_t length) {
  if (screen_active) return;
  const bool terminal = stdout_terminal();
  const char* end = bytes + length;
  while (bytes < end) {
    const char* stop = static_cast<const char*>(std::memchr(bytes, '\a', end - bytes));
    const char* run_end = stop ? stop : end;
    if (run_end > bytes) {
      const std::string_view run(bytes, static_cast<size_t>(run_end - bytes));
      if (capture_sink) {
        capture_sink->append(run);
      } else if (terminal) {
        const std::string shown = cp437_to_terminal_text(run);
        write_stdout(shown.data(), shown.size(), true);
      } else {
        write_stdout(run.data(), run.size(), false);
      }
    }
    bytes = stop ? stop + 1 : end;
  }
  // On a terminal the text shows at once (a progress line has no line end).
  if (terminal) flush_stdout();
}

}  // namespace console_detail

using namespace console_detail;

int plain_printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  format_buffer text;
  const bool formatted = text.vformat(format, arguments);
  va_end(arguments);
  if (!formatted) return -1;
  plain_write(text.view());
  return static_cast<int>(text.view().size());
}

void plain_error_write(std::string_view text) {
  console_flush();
  static const bool terminal = stderr_is_terminal();
  const std::string shown = terminal ? cp437_to_terminal_text(text) : std::string(text);
  before_blocking_write();
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

void console_set_output_hook(void (*hook)()) {
  output_hook = hook;
}
