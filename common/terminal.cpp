// The real terminal: input mode, the bytes that hand it back, and the signal
// handling that guarantees the hand-back on every way out.
//
// Everything reachable from a signal handler (terminal_restore and the
// handlers themselves) uses only async-signal-safe calls (tcsetattr, write,
// signal, raise) and state that is complete before it is published.
#include "terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Input mode saved by terminal_raw_input; input_saved says it is valid and
// not yet put back.
termios saved_input_mode;
volatile sig_atomic_t input_saved = 0;

// The restore sequence. restore_length is set to 0 before the bytes change
// and to the new length after, so a handler never writes half-copied bytes.
char restore_bytes[255];
volatile sig_atomic_t restore_length = 0;

bool exit_hook_registered = false;
bool handlers_installed = false;

void (*volatile abort_hook)() = nullptr;
volatile sig_atomic_t abort_pending = 0;

// Writes all bytes to descriptor 1, retrying on short writes and EINTR.
// Gives up silently on other errors (a hung-up terminal).
void write_all(const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(STDOUT_FILENO, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
}

void register_exit_hook() {
  if (exit_hook_registered) return;
  exit_hook_registered = true;
  std::atexit(terminal_restore);
}

// Restores the terminal and ends the process by the signal's default
// action. The signal is blocked inside its handler, so it is delivered as
// soon as the handler returns.
void restore_and_die(int signal_number) {
  terminal_restore();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void on_fatal_signal(int signal_number) {
  int saved_errno = errno;
  restore_and_die(signal_number);
  errno = saved_errno;
}

void on_abort_signal(int signal_number) {
  int saved_errno = errno;
  void (*hook)() = abort_hook;
  if (hook != nullptr && !abort_pending) {
    abort_pending = 1;
    hook();
  } else {
    restore_and_die(signal_number);
  }
  errno = saved_errno;
}

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A blocking read must be interrupted so that the program sees an abort.
  action.sa_flags = 0;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

bool stdin_is_terminal() {
  return isatty(STDIN_FILENO) == 1;
}

bool stdout_is_terminal() {
  return isatty(STDOUT_FILENO) == 1;
}

void terminal_raw_input() {
  if (input_saved || !stdin_is_terminal()) return;
  termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
  saved_input_mode = mode;
  register_exit_hook();
  // Raw input is a terminal state too: a signal that ends the program must
  // put it back, whether or not a screen was started (debug mode, output
  // redirected to a file).
  terminal_install_signal_handlers();
  // No line editing, no echo, CR delivered as it is typed; ISIG stays on so
  // Ctrl-C still raises SIGINT. Output processing is left alone.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  input_saved = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) input_saved = 0;
}

void terminal_write(std::string_view bytes) {
  std::fflush(stdout);
  write_all(bytes.data(), bytes.size());
}

void terminal_set_restore_sequence(std::string_view bytes) {
  register_exit_hook();
  restore_length = 0;
  size_t length = bytes.size() < sizeof restore_bytes ? bytes.size() : sizeof restore_bytes;
  std::memcpy(restore_bytes, bytes.data(), length);
  restore_length = static_cast<sig_atomic_t>(length);
}

void terminal_restore() {
  if (input_saved) {
    input_saved = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_input_mode);
  }
  sig_atomic_t length = restore_length;
  if (length > 0) {
    restore_length = 0;
    write_all(restore_bytes, static_cast<size_t>(length));
  }
}

void terminal_install_signal_handlers() {
  if (handlers_installed) return;
  handlers_installed = true;
  register_exit_hook();
  for (int signal_number : {SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL})
    install(signal_number, on_fatal_signal);
  install(SIGINT, on_abort_signal);
  install(SIGTERM, on_abort_signal);
}

void terminal_set_abort_hook(void (*hook)()) {
  abort_hook = hook;
  if (hook == nullptr) abort_pending = 0;
}

void terminal_abort_taken() {
  abort_pending = 0;
}
